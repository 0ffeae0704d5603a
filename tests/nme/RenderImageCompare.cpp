// Builds the shared image-comparison helper into this test binary.
#include "support/ImageCompare.cpp"
