/*
 * Tests the diagnostic log. formatLogLine turns an event and its fields into one line stamped with
 * UTC time and thread id. It keeps only the fields logFieldNames allows for that event, in that
 * list's order, quotes and escapes free text, masks addresses and card-like numbers, and cuts long
 * values. maskEmail, utcTimeText and logTurnedOff are tested directly. DiagLogTest runs the
 * DiagLog writer on fake files with a fixed clock and thread, checking that flush puts queued
 * lines in the file, folders are created, files roll at the byte limit keeping kLogKeptFiles older
 * ones, rolling failures keep every line, close stops writes, and writeNow still writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "platform/diag_log.h"
#include "platform/log_line.h"

namespace orvane::test {
namespace {

constexpr std::int64_t kWhen = 1797146500123;  // 2026-12-13 07:21:40.123 UTC
// The stamp is the time text with 'Z', then the thread id in brackets, then one space.
const std::string kStamp = "2026-12-13 07:21:40.123Z [42] ";

// What no event may ever write, handed to every one of them.
const std::vector<LogField> kSecrets = {
    {"password", "hunter2pass"},
    {"cardnum", "4111111111111111"},
    {"ccv", "737"},
    {"expdate", "1230"},
    {"cname", "Erin Blake"},
    {"token", "EC9XK22QZ"},
    {"body", "action=purchase&password=hunter2pass&cardnum=4111111111111111"},
    {"reply", "approved|A10100"},
    {"email", "dana@example.com"},
};

// Time and thread are fixed, so each line must start with kStamp.
std::string lineOf(LogEvent event, std::vector<LogField> fields) {
    return formatLogLine(event, fields, kWhen, 42);
}

// allowed is the list logFieldNames must return. Its order, not the input order, decides the
// output. Start is given store first, but store is written last.
struct EventCase {
    LogEvent event;
    std::vector<LogField> fields;
    std::vector<std::string> allowed;
    std::string expected;  // after the time and thread
};

TEST(LogLine, EachEventWritesItsOwnFieldsOnlyAndNoSecretHandedToIt) {
    const std::vector<EventCase> cases = {
        {LogEvent::Start,
         {{"store", "localhost:47443"}, {"version", "2.0.2.9"}, {"windows", "10.0.19045 (Wine 8.0)"}, {"dpi", 144}},
         {"version", "windows", "dpi", "store"},
         "start version=2.0.2.9 windows=\"10.0.19045 (Wine 8.0)\" dpi=144 store=localhost:47443"},
        {LogEvent::Exchange,
         {{"path", "/cgi-bin/orvaneprocess1.asp"}, {"action", "purchase"}, {"status", 200}, {"bytes", 15},
          {"ms", 812}, {"sent", "yes"}, {"outcome", "answered"}},
         {"path", "action", "mode", "status", "bytes", "ms", "sent", "outcome"},
         "exchange path=/cgi-bin/orvaneprocess1.asp action=purchase status=200 bytes=15 ms=812 sent=yes "
         "outcome=answered"},
        {LogEvent::Download,
         {{"product", "palette"}, {"file", "Palette Picker.zip"}, {"mirror", "localhost:47081"}, {"from", 0},
          {"bytes", 100}, {"ms", 20}, {"speed", "5000B/s"}, {"outcome", "failed"},
          {"reason", "Error: The connection ended before the whole file was received"}},
         {"product", "file", "mirror", "from", "bytes", "ms", "speed", "outcome", "reason"},
         "download product=palette file=\"Palette Picker.zip\" mirror=localhost:47081 from=0 bytes=100 ms=20 "
         "speed=5000B/s outcome=failed reason=\"Error: The connection ended before the whole file was received\""},
        {LogEvent::Login,
         {{"account", "empty@orvane.test"}, {"result", "accepted"}, {"purchases", 3}},
         {"account", "result", "purchases"},
         "login account=e***@orvane.test result=accepted purchases=3"},
        {LogEvent::MessageBox,
         {{"caption", "Purchase Error"}, {"text", "Your transaction has been declined."}},
         {"caption", "text"},
         "box caption=\"Purchase Error\" text=\"Your transaction has been declined.\""},
        {LogEvent::Failure,
         {{"where", "settings"}, {"what", "the value FolderPath was not stored"}, {"code", -1}},
         {"where", "what", "code"},
         "failure where=settings what=\"the value FolderPath was not stored\" code=-1"},
        {LogEvent::Crash,
         {{"what", "access violation"}, {"code", "0xC0000005"}, {"address", "0x140001234"}, {"thread", 77},
          {"report", "C:\\Logs\\OrvanePurchase-crash.dmp"}},
         {"what", "code", "address", "thread", "report"},
         "crash what=\"access violation\" code=0xC0000005 address=0x140001234 thread=77 "
         "report=\"C:\\\\Logs\\\\OrvanePurchase-crash.dmp\""},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(logFieldNames(c.event), c.allowed);
        EXPECT_EQ(lineOf(c.event, c.fields), kStamp + c.expected);
        // The secrets before, among and after the event's own fields change nothing.
        std::vector<LogField> mixed = kSecrets;
        // The event's fields go in after the third secret, and the secrets are then added a second
        // time, so duplicates and interleaving must also be dropped.
        mixed.insert(mixed.begin() + 3, c.fields.begin(), c.fields.end());
        mixed.insert(mixed.end(), kSecrets.begin(), kSecrets.end());
        EXPECT_EQ(lineOf(c.event, mixed), kStamp + c.expected);
        // And alone they leave the bare event.
        const std::string bare = lineOf(c.event, kSecrets);
        // With none of its own fields, an event writes only its word, the text before the first
        // space.
        EXPECT_EQ(bare, kStamp + c.expected.substr(0, c.expected.find(' ')));
    }
}

TEST(LogLine, FreeTextAndWordsKeepNoAddressOrCardNumber) {
    // Free text has addresses masked and spaced or dashed 16-digit runs replaced, while a 12-digit
    // order number and a date survive. Quotes, CR, LF and tab are escaped, and other control bytes
    // become spaces. Word fields turn spaces, '&', '=' and '@' into '_' and are cut to 32
    // characters.
    const struct {
        LogEvent event;
        const char* field;
        std::string value;
        std::string written;
    } cases[] = {
        {LogEvent::MessageBox, "text", "A code was sent to dana.r+x@mail.example.com, check it.",
         "text=\"A code was sent to d***@mail.example.com, check it.\""},
        {LogEvent::MessageBox, "text", "card 4111 1111 1111 1111 refused", "text=\"card [number] refused\""},
        {LogEvent::MessageBox, "text", "card 4111-1111-1111-1111", "text=\"card [number]\""},
        {LogEvent::MessageBox, "text", "order 123456789012 and 2026-12-13",
         "text=\"order 123456789012 and 2026-12-13\""},
        {LogEvent::MessageBox, "text", "He said \"no\"\r\nthen\tleft\x01.", "text=\"He said \\\"no\\\"\\r\\nthen\\tleft .\""},
        {LogEvent::Download, "product", "4111111111111111", "product=[number]"},
        {LogEvent::Download, "product", "a b&c=d@e.f", "product=a_b_c_d_e.f"},
        {LogEvent::Exchange, "action", std::string(40, 'x'), "action=" + std::string(32, 'x')},
        {LogEvent::Login, "account", "nobody", "account=***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string line = lineOf(c.event, {{c.field, c.value}});
        EXPECT_EQ(line.substr(line.find(' ', kStamp.size()) + 1), c.written);
    }
}

// Exactly 200 characters are kept, then "..." replaces the rest.
TEST(LogLine, AMessageIsCutAfterItsFirst200Characters) {
    const std::string text = std::string(200, 'a') + "SECRET-TAIL";
    const std::string line = lineOf(LogEvent::MessageBox, {{"caption", "Error"}, {"text", text}});
    EXPECT_EQ(line, kStamp + "box caption=\"Error\" text=\"" + std::string(200, 'a') + "...\"");
}

TEST(LogLine, MaskedAddressKeepsTheFirstCharacterAndTheDomain) {
    // The domain follows the last '@'. A missing '@' gives "***". A local part that is empty or
    // starts with '-' becomes four stars, and a space in the domain becomes '_'.
    const std::pair<std::string, std::string> cases[] = {
        {"empty@orvane.test", "e***@orvane.test"}, {"x", "***"},           {"@orvane.test", "****@orvane.test"},
        {"a@b@c.example", "a***@c.example"},       {"-x@y.z", "****@y.z"}, {"d@ex ample.com", "d***@ex_ample.com"},
    };
    for (const auto& [email, masked] : cases) EXPECT_EQ(maskEmail(email), masked) << email;
}

TEST(LogLine, TimeIsUtcWithMilliseconds) {
    // Negative times go backwards, so -1 is the last millisecond of the day before. The leap-day
    // case checks the date arithmetic.
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "1970-01-01 00:00:00.000Z"},
        {-1, "1969-12-31 23:59:59.999Z"},
        {1709164800123, "2024-02-29 00:00:00.123Z"},
        {kWhen, "2026-12-13 07:21:40.123Z"},
        {4102444799999, "2099-12-31 23:59:59.999Z"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(utcTimeText(ms), text) << ms;
}

TEST(LogLine, OnlyTheWordNologTurnsTheLogOff) {
    // The word must be "nolog" right after '/' or '-', in any case, and separated by whitespace. A
    // bare "nolog", "nologs" or a split word does not count.
    const std::pair<const char*, bool> cases[] = {
        {"", false},         {"/nolog", true},  {"-NoLog", true},  {"x /NOLOG y", true},
        {"/nologs", false},  {"nolog", false},  {"/no log", false}, {"\t/nolog", true},
    };
    for (const auto& [line, off] : cases) EXPECT_EQ(logTurnedOff(line), off) << line;
}

// The log's writer on fake files, with a fixed time and thread.
class DiagLogTest : public ::testing::Test {
protected:
    static constexpr const char* kFolder = "C:\\Users\\dana\\AppData\\Local\\OrvanePurchase\\Logs";
    FakeFiles files;

    // Folder, roll limit, clock and thread are all fixed, so file contents can be compared byte
    // for byte.
    static DiagLog::Options options(std::uint64_t rollBytes) {
        DiagLog::Options o;
        o.folder = kFolder;
        o.rollBytes = rollBytes;
        o.utcMs = [] { return kWhen; };
        o.threadId = [] { return 42ul; };
        return o;
    }
    std::string file(int index) {
        auto it = files.files.find(logFilePath(kFolder, index));
        return it == files.files.end() ? std::string("<none>") : it->second;
    }
};

std::string numbered(int n) {
    return kStamp + "failure what=\"line " + std::to_string(n) + "\"\r\n";  // 54 bytes for two digits
}

TEST_F(DiagLogTest, LinesReachTheFileInTheFolderItMakes) {
    // kLogRollBytes is large enough that two lines never roll here.
    DiagLog log(files, options(kLogRollBytes));
    log.write(LogEvent::Failure, {{"what", "line 1"}});
    log.write(LogEvent::Failure, {{"what", "line 2"}});
    ASSERT_TRUE(log.flush());
    EXPECT_EQ(file(0), numbered(1) + numbered(2));
    EXPECT_EQ(logFilePath(kFolder, 0), std::string(kFolder) + "\\OrvanePurchase.log");
    // Every parent folder up to the log folder must have been created.
    for (const char* folder : {"C:\\Users", "C:\\Users\\dana", "C:\\Users\\dana\\AppData\\Local\\OrvanePurchase",
                               kFolder})
        EXPECT_TRUE(files.folders.count(folder)) << folder;
    // After close, a write is dropped and flush(0) still reports success.
    log.close();
    log.write(LogEvent::Failure, {{"what", "line 3"}});
    EXPECT_TRUE(log.flush(0));
    EXPECT_EQ(file(0), numbered(1) + numbered(2));
}

TEST_F(DiagLogTest, RollsOverAtTheLimitAndKeepsThreeOlderFiles) {
    // Five lines fit a file of 300 bytes; 40 lines fill eight files, of
    // which the newest four are kept.
    DiagLog log(files, options(300));
    for (int n = 10; n < 50; ++n) log.write(LogEvent::Failure, {{"what", "line " + std::to_string(n)}});
    ASSERT_TRUE(log.flush());
    std::string kept;
    // Reading from the highest index down joins the files oldest first, so the result is in line
    // order.
    for (int index = kLogKeptFiles; index >= 0; --index) {
        const std::string text = file(index);
        SCOPED_TRACE(index);
        EXPECT_LE(text.size(), 300u);
        EXPECT_EQ(text.size() % numbered(10).size(), 0u);  // whole lines only
        kept += text;
    }
    EXPECT_EQ(file(kLogKeptFiles + 1), "<none>");
    std::string expected;
    for (int n = 30; n < 50; ++n) expected += numbered(n);
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(files.files.size(), 4u);
}

TEST_F(DiagLogTest, AFileLeftOverTheLimitRollsBeforeTheFirstLineAndALongLineGetsAFileOfItsOwn) {
    files.files[logFilePath(kFolder, 0)] = std::string(280, 'o');
    DiagLog log(files, options(200));
    log.write(LogEvent::Failure, {{"what", "line 10"}});
    log.write(LogEvent::MessageBox, {{"text", std::string(200, 'w')}});  // a line of 243 bytes
    log.write(LogEvent::Failure, {{"what", "line 11"}});
    ASSERT_TRUE(log.flush());
    EXPECT_EQ(file(3), std::string(280, 'o'));
    EXPECT_EQ(file(2), numbered(10));
    EXPECT_EQ(file(1), kStamp + "box text=\"" + std::string(200, 'w') + "\"\r\n");
    EXPECT_EQ(file(0), numbered(11));
}

// With renames failing, all five lines go into file 0 past the 100-byte limit and no other file
// appears.
TEST_F(DiagLogTest, AFileThatCannotRollTakesTheLinesAll) {
    // Another program holds the old files, say: the lines are not lost, nor does the writer spin.
    class NoRenames : public FakeFiles {
    public:
        bool rename(const std::string&, const std::string&) override { return false; }
    } held;
    DiagLog log(held, options(100));
    for (int n = 10; n < 15; ++n) log.write(LogEvent::Failure, {{"what", "line " + std::to_string(n)}});
    ASSERT_TRUE(log.flush());
    std::string expected;
    for (int n = 10; n < 15; ++n) expected += numbered(n);
    EXPECT_EQ(held.files[logFilePath(kFolder, 0)], expected);
    EXPECT_EQ(held.files.size(), 1u);
}

TEST_F(DiagLogTest, WriteNowPutsTheQueuedLinesAndItsOwnInTheFileAtOnce) {
    DiagLog log(files, options(kLogRollBytes));
    log.close();  // no writer any more: only writeNow can put lines in the file
    // writeNow writes at once even after close. The password field is dropped because Crash does
    // not allow it.
    log.writeNow(LogEvent::Crash, {{"what", "access violation"}, {"password", "hunter2pass"}});
    EXPECT_EQ(file(0), kStamp + "crash what=\"access violation\"\r\n");
}

}  // namespace
}  // namespace orvane::test
