// CRegistry against the registry: the real one under Windows (wine64), the
// file-backed store on Linux. The same expectations hold for both.
#include "records/registry.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "unit/records/registry_scratch.h"
#include "unit/records/scratch_key_test.h"

namespace mendkit {
namespace {

using platform::kHkeyCurrentUser;
using platform::RegKey;
using platform::RegType;
using Bytes = std::vector<std::uint8_t>;

// Win32 error codes that GetLastErrorCode() is compared against; the same numbers are expected
// from the Windows registry and from the file-backed store.
constexpr std::int32_t kFileNotFound = 2;
constexpr std::int32_t kAccessDenied = 5;
constexpr std::int32_t kInvalidHandle = 6;
constexpr std::int32_t kInvalidParameter = 87;
constexpr std::int32_t kMoreData = 234;
constexpr std::int32_t kNoMoreItems = 259;
constexpr std::int32_t kKeyDeleted = 1018;

// Copies the characters of text into a byte vector with no terminator added; a string built with
// an explicit length keeps its embedded zeros.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Adds a helper to the scratch-key fixture that reads through the low-level QueryValue, so tests
// can check the stored type and bytes rather than what a typed reader makes of them.
class RegistryTest : public test::ScratchKeyTest {
 protected:
  // The type and exact bytes of a value of the open key.
  static std::pair<RegType, Bytes> raw_value(CRegistry& registry, const char* name) {
    // QueryValue takes size as the buffer's capacity and writes back the number of bytes stored,
    // so the resize trims the vector to exactly the value; 64 bytes covers the small values this
    // helper reads.
    Bytes data(64);
    RegType type = 0;
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    EXPECT_TRUE(registry.QueryValue(name, type, data.data(), size)) << name;
    data.resize(size);
    return {type, data};
  }
};

// Connect with a machine name fails for these two roots with the invalid-handle code and leaves
// the object unconnected: both names read empty, and OpenKey then fails the same way.
TEST_F(RegistryTest, ConnectingToAnotherComputersUserKeysFailsWithInvalidHandle) {
  for (const RegKey root : {platform::kHkeyCurrentUser, platform::kHkeyClassesRoot}) {
    CRegistry registry;
    EXPECT_FALSE(registry.Connect(root, "ELSEWHERE"));
    EXPECT_EQ(registry.GetLastErrorCode(), kInvalidHandle);
    EXPECT_EQ(registry.GetRootKeyName(), "");
    EXPECT_EQ(registry.GetMachineName(), "");
    // Not connected: nothing below a root can be opened.
    EXPECT_FALSE(registry.OpenKey("Software"));
    EXPECT_EQ(registry.GetLastErrorCode(), kInvalidHandle);
  }
}

// Each root gets its own object so a failure names the root; Close returns true and clears the
// root name again.
TEST_F(RegistryTest, ConnectingLocallyNamesTheRootKeyAndThisComputer) {
  const std::vector<std::pair<RegKey, std::string>> roots = {
      {platform::kHkeyClassesRoot, "HKEY_CLASSES_ROOT"},
      {platform::kHkeyCurrentUser, "HKEY_CURRENT_USER"},
      {platform::kHkeyLocalMachine, "HKEY_LOCAL_MACHINE"},
      {platform::kHkeyUsers, "HKEY_USERS"},
      {platform::kHkeyPerformanceData, "HKEY_PERFORMANCE_DATA"},
      {platform::kHkeyCurrentConfig, "HKEY_CURRENT_CONFIG"},
      {platform::kHkeyDynData, "HKEY_DYN_DATA"},
  };
  for (const auto& [root, name] : roots) {
    CRegistry registry;
    ASSERT_TRUE(registry.Connect(root)) << name;
    EXPECT_EQ(registry.GetRootKeyName(), name);
    EXPECT_FALSE(registry.GetMachineName().empty());
    EXPECT_TRUE(registry.Close());
    EXPECT_EQ(registry.GetRootKeyName(), "");
  }

  CRegistry local;
  ASSERT_TRUE(local.Connect(platform::kHkeyLocalMachine));
  // The name given is this computer's: connecting to it by name works too.
  const std::string computer = local.GetMachineName();
  CRegistry byName;
  EXPECT_TRUE(byName.Connect(platform::kHkeyLocalMachine, computer.c_str()));
  EXPECT_EQ(byName.GetMachineName(), computer);
  // An unreachable machine fails with the bad-network-path code and, as in the invalid-handle
  // case, no machine name is recorded.
  CRegistry remote;
  EXPECT_FALSE(remote.Connect(platform::kHkeyLocalMachine, "NO-SUCH-PC-7"));
  EXPECT_EQ(remote.GetLastErrorCode(), 53);  // ERROR_BAD_NETPATH
  EXPECT_EQ(remote.GetMachineName(), "");
}

// A key handle handed to Connect is not one of the predefined roots, so its root name reads
// Unknown, yet relative paths still work from it.
TEST_F(RegistryTest, ConnectingToAnOpenKeyNamesTheRootUnknown) {
  CRegistry maker;
  // Creates Child below the test's key so there is a subkey to open relative to the handle
  // obtained next.
  open(maker, "Child");
  // The handle comes from the platform call directly, not from CRegistry, so that Connect receives
  // an arbitrary open key.
  RegKey key = 0;
  ASSERT_EQ(platform::RegOpenKeyExA(kHkeyCurrentUser, path().c_str(), 0, platform::kKeyAllAccess,
                                    &key),
            0);
  CRegistry registry;  // owns the key from here on, and closes it
  ASSERT_TRUE(registry.Connect(key));
  EXPECT_EQ(registry.GetRootKeyName(), "Unknown");
  EXPECT_TRUE(registry.OpenKey("Child"));  // paths are taken from that key
}

// A failed OpenKey closes whatever key was open but keeps the path recorded by the last successful
// open.
TEST_F(RegistryTest, OpeningAMissingKeyLeavesNoKeyOpenAndTheOldPath) {
  CRegistry registry;
  open(registry);
  ASSERT_TRUE(registry.SetStringValue("Name", "value"));
  // Reopening the key the fixture created records its full path as the key path.
  ASSERT_TRUE(registry.OpenKey(path().c_str()));
  EXPECT_EQ(registry.GetKeyPath(), path());

  EXPECT_FALSE(registry.OpenKey(path("Missing").c_str()));
  EXPECT_EQ(registry.GetLastErrorCode(), kFileNotFound);
  EXPECT_EQ(registry.GetKeyPath(), path());
  std::string text = "unchanged";
  // Name still exists under the old path, yet the read fails because the failed open left no key
  // open.
  EXPECT_FALSE(registry.GetStringValue("Name", text));
  EXPECT_EQ(registry.GetLastErrorCode(), kInvalidHandle);  // nothing is open
}

// OpenKey runs QueryInfoKey after opening, filling the class, the value count and the subkey
// count, and the error code it leaves is that query's, not the open's.
TEST_F(RegistryTest, OpenKeyQueriesTheKeyAndKeepsThatQuerysCode) {
  CRegistry maker;
  ASSERT_TRUE(maker.Connect(kHkeyCurrentUser));
  // The class string given to CreateKey is what GetKeyClass reports later; the two values go on
  // the test's key before Sub is created, because creating Sub leaves maker on Sub.
  ASSERT_TRUE(maker.CreateKey(path().c_str(), "MendkitClass"));
  ASSERT_TRUE(maker.SetStringValue("One", "1"));
  ASSERT_TRUE(maker.SetDwordValue("Two", 2));
  ASSERT_TRUE(maker.CreateKey(path("Sub").c_str()));

  CRegistry registry;
  ASSERT_TRUE(registry.Connect(kHkeyCurrentUser));
  ASSERT_TRUE(registry.OpenKey(path().c_str(), platform::kKeyRead));
  EXPECT_EQ(registry.GetLastErrorCode(), 0);
  EXPECT_EQ(registry.GetKeyClass(), "MendkitClass");
  EXPECT_EQ(registry.GetValueCount(), 2u);
  EXPECT_EQ(registry.GetSubkeyCount(), 1u);

  // Without the right to query, the open still succeeds, and the code it
  // leaves is its query's. Windows and the store refuse that query; Wine
  // answers it.
  EXPECT_TRUE(registry.OpenKey(path().c_str(), platform::kKeySetValue));
  // Whatever the inner query left must decide the next query: QueryInfoKey succeeds exactly when
  // that code was 0 and leaves the same code behind.
  const std::int32_t afterOpen = registry.GetLastErrorCode();
  EXPECT_EQ(registry.QueryInfoKey(), afterOpen == 0);
  EXPECT_EQ(registry.GetLastErrorCode(), afterOpen);
#ifndef _WIN32
  EXPECT_EQ(afterOpen, kAccessDenied);
#endif
}

// The length limit is checked on both sides: 2047 characters read back whole, while 2048
// characters, or 2048 bytes with no zero at all, fail with the more-data code and leave the text
// empty.
TEST_F(RegistryTest, StringValuesFitUpTo2047CharactersAndEndAtTheirFirstZero) {
  CRegistry registry;
  open(registry);
  const std::string longest(2047, 'x');
  ASSERT_TRUE(registry.SetStringValue("Fits", longest));
  ASSERT_TRUE(registry.SetStringValue("TooLong", std::string(2048, 'y')));
  // A binary value with no zero byte tests the limit when no terminator can be found.
  ASSERT_TRUE(registry.SetBinaryValue("NoZero", Bytes(2048, 'z')));

  std::string text;
  EXPECT_TRUE(registry.GetStringValue("Fits", text));
  EXPECT_EQ(text, longest);
  for (const char* name : {"TooLong", "NoZero"}) {
    // Reset to stale on each pass so the check proves a failed read clears the text instead of
    // leaving it.
    text = "stale";
    EXPECT_FALSE(registry.GetStringValue(name, text)) << name;
    EXPECT_EQ(registry.GetLastErrorCode(), kMoreData) << name;
    EXPECT_EQ(text, "") << name;
  }
  // Whatever the type, the text ends at the first zero.
  ASSERT_TRUE(registry.SetBinaryValue("Binary", bytes_of(std::string("ab\0cd", 5))));
  EXPECT_TRUE(registry.GetValue("Binary", text));
  EXPECT_EQ(text, "ab");
}

// Counts what reaches the registry through the three replaceable operations.
class CountingRegistry : public CRegistry {
 public:
  bool QueryValue(const char* name, RegType& type, std::uint8_t* data,
                  std::uint32_t& size) override {
    ++calls;
    return CRegistry::QueryValue(name, type, data, size);
  }
  bool SetValue(const char* name, RegType type, const std::uint8_t* data,
                std::uint32_t size) override {
    ++calls;
    return CRegistry::SetValue(name, type, data, size);
  }
  using CRegistry::SetValue;
  bool QueryInfoKey() override {
    ++calls;
    return CRegistry::QueryInfoKey();
  }
  int calls = 0;
};

// Every typed get and set, DeleteKeyTree and CreateKey must reject a null name with the
// invalid-parameter code before any counted operation runs, which calls staying at 0 shows.
TEST_F(RegistryTest, NullNamesFailWithInvalidParameterWithoutAskingTheRegistry) {
  CountingRegistry registry;
  open(registry);
  std::string text;
  std::uint32_t number = 0;
  Bytes bytes;
  std::vector<std::string> strings;
  const std::vector<std::function<bool()>> operations = {
      [&] { return registry.GetValue(nullptr, text); },
      [&] { return registry.GetValue(nullptr, number); },
      [&] { return registry.GetValue(nullptr, bytes); },
      [&] { return registry.GetValue(nullptr, strings); },
      [&] { return registry.SetValue(nullptr, std::string("x")); },
      [&] { return registry.SetValue(nullptr, std::uint32_t{1}); },
      [&] { return registry.SetValue(nullptr, Bytes{1}); },
      [&] { return registry.SetValue(nullptr, strings); },
      [&] { return registry.DeleteKeyTree(nullptr); },
      [&] { return registry.CreateKey(nullptr); },
  };
  // Reset after open so nothing done while setting up the key is counted.
  registry.calls = 0;
  for (std::size_t i = 0; i < operations.size(); ++i) {
    ASSERT_TRUE(registry.FlushKey());  // leaves the code at 0 before each
    EXPECT_FALSE(operations[i]()) << "operation " << i;
    EXPECT_EQ(registry.GetLastErrorCode(), kInvalidParameter) << "operation " << i;
  }
  EXPECT_EQ(registry.calls, 0);
  // Null data is refused the same way.
  EXPECT_FALSE(registry.SetValue("NullData", platform::kRegBinary, nullptr, 0));
  EXPECT_EQ(registry.GetLastErrorCode(), kInvalidParameter);
  // Because the null-data write was refused, no NullData value exists, so reading it fails with
  // file-not-found rather than invalid-parameter.
  EXPECT_FALSE(registry.GetBinaryValue("NullData", bytes));
  EXPECT_EQ(registry.GetLastErrorCode(), kFileNotFound);

  // With a name, each typed reader and writer goes through the replaceable
  // operations.
  registry.calls = 0;
  EXPECT_TRUE(registry.SetValue("Name", std::string("text")));
  EXPECT_TRUE(registry.GetValue("Name", text));
  EXPECT_EQ(registry.calls, 2);
}

// An empty string and an empty list each store one zero byte; the list ab, c stores each string
// with its zero plus a final zero, 6 bytes.
TEST_F(RegistryTest, EmptyTextAndEmptyListAreStoredAsOneZeroByte) {
  CRegistry registry;
  open(registry);
  ASSERT_TRUE(registry.SetStringValue("Empty", ""));
  ASSERT_TRUE(registry.SetMultiStringValue("None", {}));
  ASSERT_TRUE(registry.SetMultiStringValue("Two", {"ab", "c"}));

  EXPECT_EQ(raw_value(registry, "Empty"), std::make_pair(platform::kRegSz, Bytes{0}));
  EXPECT_EQ(raw_value(registry, "None"), std::make_pair(platform::kRegMultiSz, Bytes{0}));
  EXPECT_EQ(raw_value(registry, "Two"),
            std::make_pair(platform::kRegMultiSz, bytes_of(std::string("ab\0c\0\0", 6))));
  // Starts with a stale entry so the check proves the reader clears the vector for an empty list.
  std::vector<std::string> strings = {"stale"};
  EXPECT_TRUE(registry.GetMultiStringValue("None", strings));
  EXPECT_TRUE(strings.empty());
  EXPECT_TRUE(registry.GetValue("Two", strings));
  EXPECT_EQ(strings, (std::vector<std::string>{"ab", "c"}));
}

// Each value is written through the overload chosen by its argument's C++ type and checked both
// through a typed reader and by its raw type and bytes.
TEST_F(RegistryTest, TypedValuesKeepTheirTypeAndExactBytes) {
  CRegistry registry;
  open(registry);
  const Bytes binary = {0x00, 0xFF, 0x10, 0x00, 0x7F};
  ASSERT_TRUE(registry.SetValue("Binary", binary));
  // A zero-length binary value is stored and reads back as an empty vector, not as an error.
  ASSERT_TRUE(registry.SetValue("Nothing", Bytes{}));
  ASSERT_TRUE(registry.SetValue("Number", std::uint32_t{0xA1B2C3D4}));
  const auto listData = bytes_of(std::string("a\0\0b\0\0", 6));
  // The raw SetValue stores explicit bytes under any type, so the list can hold an empty string
  // between a and b.
  ASSERT_TRUE(registry.SetValue("List", platform::kRegMultiSz, listData.data(), 6));
  ASSERT_TRUE(registry.SetValue("Short", Bytes{0xAA, 0xBB}));

  Bytes read;
  EXPECT_TRUE(registry.GetValue("Binary", read));
  EXPECT_EQ(read, binary);
  EXPECT_EQ(raw_value(registry, "Binary").first, platform::kRegBinary);
  EXPECT_TRUE(registry.GetBinaryValue("Nothing", read));
  EXPECT_TRUE(read.empty());
  std::uint32_t number = 0;
  EXPECT_TRUE(registry.GetValue("Number", number));
  EXPECT_EQ(number, 0xA1B2C3D4u);
  // The number is stored little-endian: 0xA1B2C3D4 becomes D4 C3 B2 A1.
  EXPECT_EQ(raw_value(registry, "Number"),
            std::make_pair(platform::kRegDword, Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
  // A list ends at its first empty string.
  std::vector<std::string> strings;
  EXPECT_TRUE(registry.GetValue("List", strings));
  EXPECT_EQ(strings, std::vector<std::string>{"a"});
  // Two bytes read as a number fill its low half, and nothing else.
  number = 0xFFFFFFFF;
  EXPECT_TRUE(registry.GetDwordValue("Short", number));
  EXPECT_EQ(number, 0x0000BBAAu);
}

// Names match regardless of case: the second write replaces the first value's data but keeps its
// first spelling, and subkeys enumerate in case-insensitive alphabetical order under their own
// spellings.
TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndEnumerateAsFirstSpelled) {
  CRegistry registry;
  // Each open leaves the last subkey open, so the plain open after the loop returns to the test's
  // key for the values.
  for (const char* name : {"beta", "Alpha", "GAMMA"}) open(registry, name);
  open(registry);
  ASSERT_TRUE(registry.SetStringValue("MixedCase", "1"));
  ASSERT_TRUE(registry.SetStringValue("MIXEDCASE", "2"));

  std::string text;
  EXPECT_TRUE(registry.GetStringValue("mixedcase", text));
  EXPECT_EQ(text, "2");
  std::string name;
  RegType type = 0;
  std::uint32_t size = 0;
  // Null data with a size asks EnumValue for the name and type without copying any bytes.
  EXPECT_TRUE(registry.EnumValue(0, name, type, nullptr, size));
  EXPECT_EQ(name, "MixedCase");
  EXPECT_EQ(type, platform::kRegSz);
  // Two writes made only one value, so index 1 is already past the end.
  EXPECT_FALSE(registry.EnumValue(1, name, type, nullptr, size));
  EXPECT_EQ(registry.GetLastErrorCode(), kNoMoreItems);

  std::uint32_t disposition = 0;
  // Creating ALPHA finds the existing Alpha, which the disposition reports as opened rather than
  // created.
  ASSERT_TRUE(registry.CreateKey(path("ALPHA").c_str(), nullptr, 0, platform::kKeyAllAccess,
                                 nullptr, &disposition));
  EXPECT_EQ(disposition, platform::kRegOpenedExistingKey);
  ASSERT_TRUE(registry.OpenKey(path().c_str()));
  std::vector<std::string> subkeys;
  std::string subkey, keyClass;
  // EnumKey is called with rising indexes until it fails; the code must then be no-more-items,
  // which tells the end of the list apart from an error.
  for (std::uint32_t index = 0; registry.EnumKey(index, subkey, keyClass); ++index) {
    subkeys.push_back(subkey);
  }
  EXPECT_EQ(registry.GetLastErrorCode(), kNoMoreItems);
  EXPECT_EQ(subkeys, (std::vector<std::string>{"Alpha", "beta", "GAMMA"}));
}

// One CreateKey makes A, B and C at once and leaves C open; a second call on the same path reports
// it opened rather than created.
TEST_F(RegistryTest, CreateKeyMakesMissingParentsAndTellsWhetherItMadeTheKey) {
  CRegistry registry;
  ASSERT_TRUE(registry.Connect(kHkeyCurrentUser));
  std::uint32_t disposition = 0;
  ASSERT_TRUE(registry.CreateKey(path("A\\B\\C").c_str(), "", 0, platform::kKeyAllAccess,
                                 nullptr, &disposition));
  EXPECT_EQ(disposition, platform::kRegCreatedNewKey);
  EXPECT_EQ(registry.GetKeyPath(), path("A\\B\\C"));
  ASSERT_TRUE(registry.CreateKey(path("A\\B\\C").c_str(), "", 0, platform::kKeyAllAccess,
                                 nullptr, &disposition));
  EXPECT_EQ(disposition, platform::kRegOpenedExistingKey);
  EXPECT_TRUE(registry.OpenKey(path("A\\B").c_str()));
  // A\B has exactly one subkey, C, so the nested create left no stray keys.
  EXPECT_EQ(registry.GetSubkeyCount(), 1u);
}

// DeleteKeyTree removes a key with all its subkeys and values and then leaves the deleted key's
// parent, here A, open with its own values and other subkeys intact.
TEST_F(RegistryTest, DeletingATreeByPathRemovesItAllAndLeavesTheParentOpen) {
  CRegistry maker;
  open(maker, "A");
  ASSERT_TRUE(maker.SetStringValue("Kept", "yes"));
  // Each open leaves maker on the deepest key of its path, giving B the nested keys C\D and E and
  // giving A a sibling of B.
  for (const char* below : {"A\\B\\C\\D", "A\\B\\E", "A\\Sibling"}) {
    open(maker, below);
    ASSERT_TRUE(maker.SetDwordValue("Value", 1));
  }

  CRegistry registry;
  ASSERT_TRUE(registry.Connect(kHkeyCurrentUser));
  ASSERT_TRUE(registry.DeleteKeyTree(path("A\\B").c_str())) << registry.GetLastErrorCode();
  EXPECT_EQ(registry.GetKeyPath(), path("A"));
  std::string kept;
  EXPECT_TRUE(registry.GetStringValue("Kept", kept));
  EXPECT_EQ(kept, "yes");
  // Querying again gives the counts as they are now: only Sibling remains under A.
  EXPECT_TRUE(registry.QueryInfoKey());
  EXPECT_EQ(registry.GetSubkeyCount(), 1u);

  // A separate object confirms that B is gone and Sibling remains.
  CRegistry check;
  ASSERT_TRUE(check.Connect(kHkeyCurrentUser));
  EXPECT_FALSE(check.OpenKey(path("A\\B").c_str()));
  EXPECT_EQ(check.GetLastErrorCode(), kFileNotFound);
  EXPECT_TRUE(check.OpenKey(path("A\\Sibling").c_str()));
}

// A plain name is resolved below the open key; with only a connected handle and no key open,
// DeleteKeyTree fails with invalid-handle and the later OpenKey shows Victim survived.
TEST_F(RegistryTest, DeletingAPlainNameWithNoKeyOpenDeletesNothing) {
  CRegistry maker;
  open(maker, "Victim");
  // Connected to the test's key itself, so that the name exists right below
  // the root: a plain name is taken below the open key, and none is open.
  RegKey key = 0;
  ASSERT_EQ(platform::RegOpenKeyExA(kHkeyCurrentUser, path().c_str(), 0, platform::kKeyAllAccess,
                                    &key),
            0);
  CRegistry registry;
  ASSERT_TRUE(registry.Connect(key));
  EXPECT_FALSE(registry.DeleteKeyTree("Victim"));
  EXPECT_EQ(registry.GetLastErrorCode(), kInvalidHandle);
  EXPECT_TRUE(registry.OpenKey("Victim"));
}

// A 4-byte buffer for 10 bytes of data fails with the more-data code and reports the 10 bytes
// needed through size; a buffer of that size then succeeds.
TEST_F(RegistryTest, EnumValueTellsTheSizeANameAndDataNeed) {
  CRegistry registry;
  open(registry);
  ASSERT_TRUE(registry.SetBinaryValue("Data", Bytes(10, 0x5A)));
  std::string name;
  RegType type = 0;
  std::array<std::uint8_t, 4> small{};
  std::uint32_t size = static_cast<std::uint32_t>(small.size());
  EXPECT_FALSE(registry.EnumValue(0, name, type, small.data(), size));
  EXPECT_EQ(registry.GetLastErrorCode(), kMoreData);
  EXPECT_EQ(size, 10u);
  // Sized from the reported need, so the second call receives all 10 bytes.
  Bytes data(size);
  EXPECT_TRUE(registry.EnumValue(0, name, type, data.data(), size));
  EXPECT_EQ(name, "Data");
  EXPECT_EQ(type, platform::kRegBinary);
  EXPECT_EQ(data, Bytes(10, 0x5A));
}

// A key opened only for reading refuses writes and deletions with access-denied while reads still
// work; through a writable handle, a deletion matches the name without regard to case, and a
// second deletion fails with file-not-found.
TEST_F(RegistryTest, AKeyOpenedForReadingRefusesChangesAndAValueGoesOnce) {
  CRegistry maker;
  open(maker);
  ASSERT_TRUE(maker.SetStringValue("Value", "old"));
  CRegistry registry;
  ASSERT_TRUE(registry.Connect(kHkeyCurrentUser));
  ASSERT_TRUE(registry.OpenKey(path().c_str(), platform::kKeyRead));
  EXPECT_FALSE(registry.SetStringValue("Value", "new"));
  EXPECT_EQ(registry.GetLastErrorCode(), kAccessDenied);
  EXPECT_FALSE(registry.DeleteValue("Value"));
  EXPECT_EQ(registry.GetLastErrorCode(), kAccessDenied);
  std::string text;
  EXPECT_TRUE(registry.GetStringValue("Value", text));
  EXPECT_EQ(text, "old");
  // With the right, a value is deleted once.
  EXPECT_TRUE(maker.DeleteValue("value"));
  EXPECT_FALSE(maker.DeleteValue("Value"));
  EXPECT_EQ(maker.GetLastErrorCode(), kFileNotFound);
}

// Deleting the key through another object leaves holder's handle open but dead: both reads and
// writes then fail with the key-deleted code.
TEST_F(RegistryTest, AKeyDeletedWhileOpenAnswersKeyDeleted) {
  CRegistry holder;
  open(holder, "Doomed");
  ASSERT_TRUE(holder.SetStringValue("Value", "x"));
  CRegistry remover;
  ASSERT_TRUE(remover.Connect(kHkeyCurrentUser));
  ASSERT_TRUE(remover.DeleteKeyTree(path("Doomed").c_str()));

  std::string text;
  EXPECT_FALSE(holder.GetStringValue("Value", text));
  EXPECT_EQ(holder.GetLastErrorCode(), kKeyDeleted);
  EXPECT_FALSE(holder.SetStringValue("Value", "y"));
  EXPECT_EQ(holder.GetLastErrorCode(), kKeyDeleted);
}

}  // namespace
}  // namespace mendkit
