// The Linux registry store under stress and damage: writers killed at random
// moments, two processes changing one key at once, damaged key files, and
// names that look like paths.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "platform/posix/registry_store.h"
#include "records/registry.h"
#include "support/temp_dir.h"
#include "unit/records/registry_scratch.h"
#include "unit/records/scratch_key_test.h"

namespace mendkit {
namespace {

namespace fs = std::filesystem;
using platform::kHkeyCurrentUser;
using Bytes = std::vector<std::uint8_t>;

// The Windows-style codes the store reports for a missing key and for a damaged key file.
constexpr std::int32_t kFileNotFound = 2;
constexpr std::int32_t kRegistryCorrupt = 1015;

class RegistryStoreTest : public test::ScratchKeyTest {
 protected:
  // Splits the full path from path(below) on backslashes into the list of names that key_file
  // expects, after the root name.
  fs::path key_file(const std::string& below) const {
    platform::store::KeyPath key = {"HKEY_CURRENT_USER"};
    std::string rest = path(below);
    for (std::size_t cut; (cut = rest.find('\\')) != std::string::npos; rest.erase(0, cut + 1)) {
      key.push_back(rest.substr(0, cut));
    }
    key.push_back(rest);
    return platform::store::key_file(key);
  }
};

// The data a writer gives a value in one generation: the generation number,
// then a body whose length and bytes both depend on it, so that a value cut
// short or mixed from two generations can be told.
Bytes payload(std::uint64_t generation, char tag) {
  // The length is 20008 plus a generation-dependent part below 30000: generation 0 gives 20008
  // bytes and generation 1 gives 27927.
  Bytes data(8 + 20000 + generation * 7919 % 30000);
  // The first eight bytes hold the generation with its low byte first, which is how generation_of
  // reads it back.
  for (int i = 0; i < 8; ++i) data[i] = static_cast<std::uint8_t>(generation >> (8 * i));
  for (std::size_t i = 8; i < data.size(); ++i) {
    // The tag makes the two values' bodies differ, so bytes of one value cannot pass for the
    // other.
    data[i] = static_cast<std::uint8_t>(generation * 13 + i * 131 + tag);
  }
  return data;
}

std::optional<std::uint64_t> generation_of(const Bytes& data, char tag) {
  if (data.size() < 8) return std::nullopt;
  std::uint64_t generation = 0;
  for (int i = 7; i >= 0; --i) generation = generation << 8 | data[i];
  // Rebuilds the payload for the decoded generation and compares every byte, so a value cut short
  // or mixed from two writes fails.
  if (data != payload(generation, tag)) return std::nullopt;
  return generation;
}

const std::map<std::string, char> kValueTags = {{"First", 'F'}, {"Second", 'S'}};

// Writes both values, generation after generation, until it is killed.
[[noreturn]] void write_generations(const std::string& path, std::uint64_t generation) {
  // Each generation connects again, reopens the key and writes both values; exit codes 1 and 2 let
  // the parent tell a failure apart from the kill.
  for (;; ++generation) {
    CRegistry registry;
    if (!registry.Connect(kHkeyCurrentUser) || !registry.OpenKey(path.c_str())) ::_exit(1);
    for (const auto& [name, tag] : kValueTags) {
      if (!registry.SetBinaryValue(name.c_str(), payload(generation, tag))) ::_exit(2);
    }
  }
}

// Each round starts a writer one generation past the highest seen, kills it after up to 20 ms, and
// checks that both values are whole and never older; at most 60 rounds fit within 3 seconds.
TEST_F(RegistryStoreTest, AWriterKilledAtAnyMomentLeavesEachValueOldOrNew) {
  {
    CRegistry registry;
    open(registry);
    for (const auto& [name, tag] : kValueTags) {
      ASSERT_TRUE(registry.SetBinaryValue(name.c_str(), payload(0, tag)));
    }
  }
  std::mt19937 random(static_cast<unsigned>(::getpid()));
  std::map<std::string, std::uint64_t> seen = {{"First", 0}, {"Second", 0}};
  int caughtMidWrite = 0;
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int round = 0; round < 60 && std::chrono::steady_clock::now() < stop; ++round) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child never returns here: write_generations loops until it is killed or exits on an
    // error.
    if (writer == 0) write_generations(path(), std::max(seen["First"], seen["Second"]) + 1);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed by itself: " << WEXITSTATUS(status);
    // A leftover .key.new beside the key file marks a kill that landed during a write; it only
    // feeds the count printed at the end.
    if (fs::exists(key_file("").parent_path() / ".key.new")) ++caughtMidWrite;

    CRegistry reader;
    ASSERT_TRUE(reader.Connect(kHkeyCurrentUser));
    ASSERT_TRUE(reader.OpenKey(path().c_str())) << reader.GetLastErrorCode();
    for (auto& [name, last] : seen) {
      Bytes data;
      ASSERT_TRUE(reader.GetBinaryValue(name.c_str(), data)) << reader.GetLastErrorCode();
      const auto generation = generation_of(data, kValueTags.at(name));
      ASSERT_TRUE(generation) << name << " is torn after round " << round;
      // Each writer starts above every generation seen so far, so a lower number would mean that
      // an earlier write came back.
      EXPECT_GE(*generation, last) << name << " went back after round " << round;
      last = *generation;
    }
  }
  EXPECT_GT(seen["First"], 0u) << "no writer got to write";
  std::cout << "[          ] writers killed while writing a key file: " << caughtMidWrite << "\n";
}

// Sets `count` values of its own and makes shared subkeys as it goes.
int write_values(const std::string& path, const std::string& prefix, int count) {
  // Each pass connects afresh and creates one of five subkeys that both processes share, before
  // setting a value of its own; the return code tells which step failed.
  for (int i = 0; i < count; ++i) {
    CRegistry registry;
    if (!registry.Connect(kHkeyCurrentUser)) return 1;
    const std::string shared = path + "\\Shared\\Sub" + std::to_string(i % 5);
    if (!registry.CreateKey(shared.c_str())) return 2;
    if (!registry.OpenKey(path.c_str())) return 3;
    const std::string name = prefix + std::to_string(i);
    if (!registry.SetStringValue(name.c_str(), name + "=" + std::to_string(i * i))) return 4;
  }
  return 0;
}

TEST_F(RegistryStoreTest, TwoProcessesChangingOneKeyAtOnceKeepEveryChange) {
  {
    CRegistry registry;
    open(registry);
  }
  constexpr int kCount = 100;
  // The pipe is a start gate: each child blocks reading it, and once every process has closed the
  // write end, read returns 0 and both children begin together.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> writers;
  for (const std::string prefix : {"a", "b"}) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      ::close(gate[1]);
      char ignored = 0;
      (void)::read(gate[0], &ignored, 1);  // returns once the gate closes
      ::_exit(write_values(path(), prefix, kCount));
    }
    writers.push_back(writer);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // both start now
  for (const pid_t writer : writers) {
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  CRegistry reader;
  ASSERT_TRUE(reader.Connect(kHkeyCurrentUser));
  ASSERT_TRUE(reader.OpenKey(path().c_str()));
  // 200 values in total means that neither process replaced the key with a version lacking the
  // other's values.
  EXPECT_EQ(reader.GetValueCount(), 2u * kCount);
  for (const std::string prefix : {"a", "b"}) {
    for (int i = 0; i < kCount; ++i) {
      const std::string name = prefix + std::to_string(i);
      std::string text;
      EXPECT_TRUE(reader.GetStringValue(name.c_str(), text)) << name;
      EXPECT_EQ(text, name + "=" + std::to_string(i * i));
    }
  }
  ASSERT_TRUE(reader.OpenKey(path("Shared").c_str()));
  // Both processes create Sub0 to Sub4, and the duplicates must merge into five.
  EXPECT_EQ(reader.GetSubkeyCount(), 5u);
}

TEST_F(RegistryStoreTest, ADamagedKeyFileGivesRegistryCorruptAndStaysAsItIs) {
  CRegistry holder;
  open(holder, "Damaged");
  ASSERT_TRUE(holder.SetStringValue("Value", "intact"));
  const fs::path file = key_file("Damaged");
  const std::string good = test::read_file(file.string());
  std::string flipped = good;
  // XOR with 0x20 flips one bit of the middle byte, which changes the content but not the size.
  flipped[flipped.size() / 2] ^= 0x20;
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"empty", ""},
      {"foreign", "not a key file at all"},
      {"cut short", good.substr(0, good.size() - 3)},
      {"one byte changed", flipped},
      {"longer", good + "x"},
  };
  for (const auto& [what, damaged] : damages) {
    test::write_file(file.string(), damaged);
    CRegistry registry;
    ASSERT_TRUE(registry.Connect(kHkeyCurrentUser));
    EXPECT_FALSE(registry.OpenKey(path("Damaged").c_str())) << what;
    EXPECT_EQ(registry.GetLastErrorCode(), kRegistryCorrupt) << what;
    EXPECT_FALSE(registry.CreateKey(path("Damaged").c_str())) << what;
    EXPECT_EQ(registry.GetLastErrorCode(), kRegistryCorrupt) << what;
    // holder opened the key before the damage, so even an already open handle refuses to write.
    EXPECT_FALSE(holder.SetStringValue("Value", "overwritten")) << what;
    EXPECT_EQ(holder.GetLastErrorCode(), kRegistryCorrupt) << what;
    EXPECT_EQ(test::read_file(file.string()), damaged) << what;
    // The parent still lists the key, under the name its folder gives.
    ASSERT_TRUE(registry.OpenKey(path().c_str()));
    EXPECT_EQ(registry.GetSubkeyCount(), 1u) << what;
    std::string name, keyClass;
    EXPECT_TRUE(registry.EnumKey(0, name, keyClass)) << what;
    // The name is listed in upper case, not as the Damaged it was created with.
    EXPECT_EQ(name, "DAMAGED") << what;
  }

  fs::remove(file);
  // A folder in place of the key file is also reported as corrupt, not as missing.
  fs::create_directory(file);  // a folder where the file belongs
  CRegistry registry;
  ASSERT_TRUE(registry.Connect(kHkeyCurrentUser));
  EXPECT_FALSE(registry.OpenKey(path("Damaged").c_str()));
  EXPECT_EQ(registry.GetLastErrorCode(), kRegistryCorrupt);
}

// With one subkey unreadable, the tree delete fails with the corrupt code, and Tree itself can
// still be opened.
TEST_F(RegistryStoreTest, DeletingATreeStopsAtASubkeyItCannotOpen) {
  CRegistry registry;
  open(registry, "Tree\\Broken");
  open(registry, "Tree\\Sound");
  test::write_file(key_file("Tree\\Broken").string(), "damaged");
  ASSERT_TRUE(registry.Close());
  ASSERT_TRUE(registry.Connect(kHkeyCurrentUser));
  EXPECT_FALSE(registry.DeleteKeyTree(path("Tree").c_str()));
  EXPECT_EQ(registry.GetLastErrorCode(), kRegistryCorrupt);
  EXPECT_TRUE(registry.OpenKey(path("Tree").c_str()));
}

// Reading a missing store reports code 2 for SOFTWARE and an empty root, without creating the
// folder; the first change creates it.
TEST_F(RegistryStoreTest, TheStoreIsMadeByItsFirstChangeAndReadsAsEmptyBefore) {
  const fs::path store = scratch_.store_folder();
  ASSERT_FALSE(fs::exists(store));
  CRegistry registry;
  ASSERT_TRUE(registry.Connect(platform::kHkeyLocalMachine));
  EXPECT_FALSE(registry.OpenKey("SOFTWARE"));
  EXPECT_EQ(registry.GetLastErrorCode(), kFileNotFound);
  EXPECT_TRUE(registry.OpenKey(""));  // a root key always exists
  EXPECT_EQ(registry.GetSubkeyCount(), 0u);
  EXPECT_FALSE(fs::exists(store)) << "reading made the store";
  EXPECT_TRUE(registry.SetStringValue("AtTheRoot", "yes"));
  EXPECT_TRUE(registry.CreateKey("SOFTWARE\\Mendkit"));
  EXPECT_TRUE(fs::is_directory(store));
}

// Connect already checks the store folder, so it fails and leaves no root name.
TEST_F(RegistryStoreTest, AStoreFolderThatIsAFileCannotBeConnectedTo) {
  test::write_file(scratch_.store_folder(), "not a folder");
  CRegistry registry;
  EXPECT_FALSE(registry.Connect(platform::kHkeyLocalMachine));
  EXPECT_EQ(registry.GetLastErrorCode(), 3);  // ERROR_PATH_NOT_FOUND
  EXPECT_EQ(registry.GetRootKeyName(), "");
}

// Names that are path syntax or look like the store's own entries must each get a key of their
// own, be read back intact, and leave nothing beside the store folder.
TEST_F(RegistryStoreTest, KeyNamesThatLookLikePathsStayInsideTheStore) {
  // Listed in the order the registry enumerates them: by upper-case bytes.
  const std::vector<std::string> names = {"%2F", ".", "..", ".key", ".lock", "up/../.."};
  CRegistry registry;
  for (const auto& name : names) {
    open(registry, name);
    ASSERT_TRUE(registry.SetStringValue("Name", name));
  }
  ASSERT_TRUE(registry.OpenKey(path().c_str()));
  std::vector<std::string> listed;
  std::string subkey, keyClass;
  for (std::uint32_t index = 0; registry.EnumKey(index, subkey, keyClass); ++index) {
    listed.push_back(subkey);
  }
  EXPECT_EQ(listed, names);
  for (const auto& name : names) {
    ASSERT_TRUE(registry.OpenKey(path(name).c_str())) << name;
    std::string text;
    EXPECT_TRUE(registry.GetStringValue("Name", text));
    EXPECT_EQ(text, name);
  }
  // Nothing beside the store folder in the test's own folder.
  const fs::path outside = fs::path(scratch_.store_folder()).parent_path();
  // Exactly one entry, the registry store folder itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace mendkit
