#include <cstdio>

int main(int argc, char** argv) {
  std::puts("Quarnel 2.2.0");
  return 0;
}
