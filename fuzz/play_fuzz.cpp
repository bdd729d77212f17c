// SPDX-License-Identifier: MIT
// libFuzzer: whole runs of the program on the headless machine, driven by
// the input's bytes (tools/fuzz_play.h), with the invariant checker on
// every poll and save. A broken invariant or a program that does not end
// when asked to aborts, and libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <stdlib.h>

#include "fuzz_play.h"
#include "invariants.h"

static void broken(const std::string& what) {
  std::fprintf(stderr, "play_fuzz: %s\n", what.c_str());
  std::abort();
}

static void hang(void) { std::abort(); }

static std::string folder;

static void remove_folder(void) {
  std::remove((folder + "/score.dat").c_str());
  std::remove(folder.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One folder for the process's runs; each run writes its score file anew.
  char name[] = "/tmp/mibo-fuzz-XXXXXX";
  if (mkdtemp(name) == nullptr) {
    std::perror("play_fuzz: mkdtemp");
    std::exit(1);
  }
  folder = name;
  std::atexit(remove_folder);
  invariants::on_failure(broken);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_play(data, size, folder, hang);
  return 0;
}
