// The archives of the independent writer (pak_samples.py, with Python's
// zlib), as kSamples: each archive's bytes and what a lookup in it must
// find. Include this header inside an anonymous namespace of a test.
#pragma once

#include <cstddef>
#include <cstdint>

struct SampleExpectation {
  const char* request;
  size_t requestLength;
  const char* name;  // of the entry it opens; nullptr: nothing is found
  size_t nameLength;
  const char* content;  // repeated `repeat` times; nullptr with noise
  size_t contentLength;
  int repeat;
  uint32_t noiseSize;  // content is pak_test::noise(noiseSize, noiseSeed)
  uint32_t noiseSeed;
};

struct Sample {
  const char* name;
  const unsigned char* bytes;
  size_t size;
  const SampleExpectation* expectations;
  size_t count;
};

#include "file/testdata/pak_samples.inc"
