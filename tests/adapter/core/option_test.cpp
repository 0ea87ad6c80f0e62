// The option table and the INI line splitter.
#include <gtest/gtest.h>

#include <string>

#include "core/option.h"

TEST(Option, DefaultsAndCaseInsensitiveLookup) {
  option_init();
  const struct {
    const char *name;
    const char *value;
  } defaults[] = {
      {"OptionFile", "tramont.ini"}, {"EngineName", "<empty>"}, {"EngineDir", "."},
      {"EngineCommand", "<empty>"},  {"Log", "false"},          {"LogFile", "tramont.log"},
      {"Chess960", "false"},         {"Resign", "false"},       {"ResignMoves", "3"},
      {"ResignScore", "600"},        {"MateScore", "10000"},    {"Book", "false"},
      {"BookFile", "book.bin"},      {"BookRandom", "true"},    {"BookLearn", "false"},
      {"KibitzMove", "false"},       {"KibitzPV", "false"},     {"KibitzCommand", "tellall"},
      {"KibitzDelay", "5"},          {"ShowPonder", "true"},    {"UCIVersion", "2"},
      {"CanPonder", "auto"},         {"SyncStop", "false"},     {"PromoteWorkAround", "false"},
      {"EngineTimeout", "10"},
  };
  for (const auto &d : defaults) EXPECT_STREQ(option_get(d.name), d.value) << d.name;
  EXPECT_STREQ(option_get("booklearn"), "false");
  // The stored text stays as written: "yes" comes back as "yes" below and becomes a truth value
  // only when it is read as one.
  EXPECT_TRUE(option_set("BOOKLEARN", "yes"));
  EXPECT_TRUE(option_get_bool("BookLearn"));
  EXPECT_FALSE(option_set("Foo", "1"));
  EXPECT_STREQ(option_get_string("BookLearn"), "yes");
  // A second option_init drops every change, so a test that begins with it does not depend on what
  // an earlier test set in the shared table.
  option_init();
  EXPECT_STREQ(option_get("BookLearn"), "false");
}

TEST(Option, TypedReaders) {
  option_init();
  const struct {
    const char *value;
    bool truth;
  } bools[] = {{"true", true}, {"TRUE", true}, {"Yes", true}, {"1", true}, {"false", false},
               {"on", false},  {"2", false},   {"01", false}, {"", false},   {"yes ", false}};
  // Only true, yes and 1 count as true, in upper or lower case. Everything else reads as false
  // without an error, even "yes " with its trailing blank.
  for (const auto &b : bools) {
    option_set("Resign", b.value);
    EXPECT_EQ(option_get_bool("Resign"), b.truth) << "'" << b.value << "'";
  }
  option_set("KibitzDelay", "2.5");
  EXPECT_DOUBLE_EQ(option_get_double("KibitzDelay"), 2.5);
  // Numbers are checked: junk reads as the default, a huge value as the
  // end of the range its readers can use.
  const struct {
    const char *name, *value;
    double want;
  } numbers[] = {
      {"ResignScore", " -250 ", -250},       {"ResignScore", "-250xyz", 600},
      {"ResignScore", "abc", 600},           {"ResignScore", "-2147483648", -100000},
      {"MateScore", "99999999999", 1000000}, {"MateScore", "0", 1},
      {"ResignMoves", "-3", 1},              {"KibitzDelay", "nan", 5},
      {"EngineTimeout", "1e300", 1e6},       {"EngineTimeout", "-1", 0.001},
  };
  for (const auto &n : numbers) {
    // Starts each row from the defaults, so a junk value such as "-250xyz" must give 600 and not a
    // number left by the row before.
    option_init();
    option_set(n.name, n.value);
    EXPECT_DOUBLE_EQ(option_get_double(n.name), n.want) << n.name << " = " << n.value;
    // The options for whole numbers must give the same result through option_get_int; KibitzDelay
    // and EngineTimeout may hold fractions and are read only as double.
    bool whole = std::string(n.name).find("Resign") == 0 || std::string(n.name) == "MateScore";
    if (whole) {
      EXPECT_EQ(option_get_int(n.name), (int)n.want) << n.name << " = " << n.value;
    }
  }
  const char *expected = nullptr;
  EXPECT_TRUE(option_check("Log", "Yes", &expected));
  // option_check is stricter than the reader: option_get_bool takes "on" for false, while here it
  // is refused.
  EXPECT_FALSE(option_check("Log", "on", &expected));
  EXPECT_FALSE(option_check("ResignMoves", "3x", &expected));
  EXPECT_TRUE(option_check("EngineCommand", "anything at all", &expected));
  EXPECT_TRUE(option_check("CanPonder", "auto", &expected));  // follow the engine
  EXPECT_TRUE(option_check("CanPonder", "no", &expected));
  EXPECT_FALSE(option_check("CanPonder", "sometimes", &expected));
  EXPECT_STREQ(option_nearest("EngineComand"), "EngineCommand");
  EXPECT_STREQ(option_nearest("booklern"), "BookLearn");
  // A name far from every option gives a null pointer, so a caller must test the result before
  // printing it.
  EXPECT_EQ(option_nearest("Completely different"), nullptr);
}

// The first equals sign divides name from value, so "Name=a=b" gives "a=b". A semicolon or # ends
// the line before that, which leaves "Log # = true" without an equals sign. An empty name or value
// is refused.
TEST(Option, IniLineSplitting) {
  const struct {
    const char *line;
    bool ok;
    const char *name;
    const char *value;
  } cases[] = {
      {"EngineCommand = ./engine -x ; comment", true, "EngineCommand", "./engine -x"},
      {"Log=true#x", true, "Log", "true"},
      {"  Book  =  true  ", true, "Book", "true"},
      {"Name=a=b", true, "Name", "a=b"},
      {"\tLog\t=\ttrue\t", true, "Log", "true"},  // a tab after a key is no part of it
      {"EngineCommand = a\tb", true, "EngineCommand", "a\tb"},
      {"[Adapter]", false, "", ""},
      {"", false, "", ""},
      {"; Log = true", false, "", ""},
      {"Log # = true", false, "", ""},
      {"Log =   ", false, "", ""},
      {"   = true", false, "", ""},
      {"Log", false, "", ""},
  };
  for (const auto &c : cases) {
    // The splitter wants a writable line, so it gets a copy of the literal, which lives until name
    // and value have been compared.
    std::string copy = c.line;
    char *name = nullptr, *value = nullptr;
    ASSERT_EQ(ini_split_line(&copy[0], &name, &value), c.ok) << c.line;
    // After a refusal name and value may still be null, so they must not be compared.
    if (!c.ok) continue;
    EXPECT_STREQ(name, c.name) << c.line;
    EXPECT_STREQ(value, c.value) << c.line;
  }
}
