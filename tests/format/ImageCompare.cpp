// The shared image comparison, compiled into format_tests.
#include "support/ImageCompare.cpp"
