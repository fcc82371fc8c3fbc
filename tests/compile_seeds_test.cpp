// compile_seeds_test.cpp - the compile target's fuzz seeds still compile as they were made
// to: to the same file, or to the same refusal. A seed that a change of the language shifts
// fails here, not in silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "show/show_test_support.h"
#include "tests/test_support.h"

namespace {

const std::string seeds = std::string(ZQK_SOURCE_DIR) + "/fuzz/corpus/compile/";
// One line per seed: its name, its status, and the digest of the file it compiles to (file
// ids aside) or, for a refused seed, of the report.
const std::string digests = std::string(ZQK_SOURCE_DIR) + "/fuzz/corpus/compile.digests";

// The files a seed stands for, as the fuzz target lays them down: "\n#file\n" starts the
// next of INC1.CNF, INC2.CNF, ...
source_files seed_files(const std::string& seed) {
  const std::string mark = "\n#file\n";
  source_files files;
  std::size_t from = 0;
  for (int index = 0; index < 8; ++index) {
    const std::size_t cut = seed.find(mark, from);
    const std::string name = index == 0 ? "ZQK.CNF" : "INC" + std::to_string(index) + ".CNF";
    files.emplace_back(name, seed.substr(from, cut == std::string::npos ? cut : cut - from));
    if (cut == std::string::npos) break;
    from = cut + mark.size();
  }
  return files;
}

// FNV-1a, 64 bits, in hex.
std::string digest(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3u;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::map<std::string, std::string> recorded_digests() {
  std::map<std::string, std::string> recorded;
  std::ifstream in(digests);
  std::string name, status, value;
  while (in >> name >> status >> value) recorded[name] = status + " " + value;
  return recorded;
}

TEST(CompileSeeds, CompileToTheFilesTheyWereMadeFor) {
  const std::map<std::string, std::string> recorded = recorded_digests();
  std::vector<std::string> names = list_dir(seeds);
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const compile_result compiled = compile_sources(seed_files(read_file(seeds + name)));
    const bool made = compiled.status == 0;
    const std::string now = std::to_string(compiled.status) + " " +
                            digest(made ? without_file_ids(compiled.bytes) : compiled.report);
    const auto was = recorded.find(name);
    EXPECT_TRUE(was != recorded.end() && was->second == now)
        << "the seed compiles otherwise than it was made to. Mend the seed so that it covers "
           "what it did, then record its line in fuzz/corpus/compile.digests:\n"
        << name << " " << now << "\nIt gives:\n"
        << (made ? show_bytes(compiled.bytes, false).output : compiled.report);
  }
  for (const auto& [name, value] : recorded) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
        << name << " is recorded but has no seed";
  }
}

}  // namespace
