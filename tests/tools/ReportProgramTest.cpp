// rurizuda-report as a program: CSV that a CSV reader gets back whole, the
// yield text, and refused command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <fstream>

#include <nlohmann/json.hpp>

#include "records/UnitJournal.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ReportFixture.h"
#include "records/LineConnection.h"
#include "tools/rurizuda-report/PageBuilder.h"
#include "tools/rurizuda-report/ResultRows.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";
// An independent CSV reader: every record of the file as a JSON array.
constexpr const char* kReadCsv =
    "import csv, json, sys\n"
    "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
    "    print(json.dumps(list(csv.reader(f, strict=True))))\n";

ProgramRun Report(std::vector<std::string> args)
{
    args.insert(args.begin(), RURIZUDA_REPORT_PROGRAM);
    return RunProgram(args);
}

TEST(ReportProgram, CsvExportRoundTripsThroughACsvReader)
{
    TempWorkDir dir;
    const std::string awkward = "He said \"hi\", then\r\nleft";
    WriteResultDbs(dir.Path(), {
                                   {true, "Mon Dec  7 08:05:00 2026\n", "A1", {{"SSID", awkward}, {"VER", "V1,2"}}},
                                   {false, "Mon Dec  7 08:01:00 2026\n", "B\"1", {{"KAVOKEY", "FAIL"}}},
                                   {true, "Tue Dec  8 09:00:00 2026\n", "C1", {}},
                               });
    const ProgramRun run = Report({"export", "--to", "2026-12-07", "PASS.mdb", "FAIL.mdb"});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\r\n"), std::string::npos);
    {
        std::ofstream("units.csv", std::ios::binary) << run.out;
    }
    const ProgramRun parsed = RunProgram({kPython, "-c", kReadCsv, "units.csv"});
    ASSERT_EQ(parsed.status, 0) << run.out;
    const auto records = nlohmann::json::parse(parsed.out).get<std::vector<std::vector<std::string>>>();

    ASSERT_EQ(records.size(), 3u);  // header, then the two rows of the 7th, oldest first
    ASSERT_EQ(records[0].size(), 2 + kResultColumns.size());
    EXPECT_EQ(records[0][0], "RESULT");
    EXPECT_EQ(records[0][2], "DTIME");
    EXPECT_EQ(records[0].back(), "ISLINUXUSBMODE");
    const auto field = [&](size_t record, std::string_view column) {
        return records[record][2 + std::distance(kResultColumns.begin(),
                                                 std::find(kResultColumns.begin(), kResultColumns.end(), column))];
    };
    EXPECT_EQ(records[1][0], "FAIL");
    EXPECT_EQ(records[1][1], "2026-12-07 08:01:00");
    EXPECT_EQ(field(1, "SN"), "B\"1");
    EXPECT_EQ(field(1, "KAVOKEY"), "FAIL");
    EXPECT_EQ(field(1, "DTIME"), "Mon Dec  7 08:01:00 2026\n");
    EXPECT_EQ(records[2][0], "PASS");
    EXPECT_EQ(field(2, "SSID"), awkward);
    EXPECT_EQ(field(2, "VER"), "V1,2");
    EXPECT_EQ(field(2, "ISREPAIR"), "");
}

TEST(ReportProgram, YieldPrintsTheFiguresAndWritesThePage)
{
    TempWorkDir dir;
    WriteResultDbs(dir.Path(), LineDayRows());
    const ProgramRun run = Report({"yield", "--from", "2026-12-07", "--to", "2026-12-07", "--html", "report.html"});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("First-pass yield: 50.0% (3 of 6)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Final yield: 66.7% (4 of 6)\n"), std::string::npos);
    EXPECT_NE(run.out.find("  2026-12-07 08:00  3 (passed first time 1, failed 2)\n"), std::string::npos);
    EXPECT_NE(run.out.find("  KEY TEST  3  (cumulative 50.0%)\n"), std::string::npos);
    const std::string station = dir.Path().filename().string();  // the folder names the pair's station
    EXPECT_NE(run.out.find("\n  " + station + "  6  50.0%  66.7%  10\n"), std::string::npos) << run.out;
    const std::string html = ReadFileText("report.html");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists("report.html.partial"));
}

TEST(ReportProgram, JournalSummaryReadsPastATornLine)
{
    TempWorkDir dir;
    UnitJournalEntry entry;
    entry.recorded = JournalClock::now();
    entry.testStart = entry.recorded - std::chrono::seconds(40);
    entry.testEnd = entry.recorded;
    entry.verdict = "PASS";
    entry.stored = true;
    entry.items = {{"READ IMEI", "PASS", {"867400012345678"}, "86740", 400}};
    std::string error;
    ASSERT_TRUE(AppendUnitJournal(dir.Path(), entry, &error)) << error;
    const auto file = UnitJournalPath(dir.Path(), entry.recorded);
    {
        std::ofstream(file, std::ios::app) << "{\"station\":\"torn";
    }
    entry.verdict = "FAIL";
    entry.stored = false;
    entry.testStart.reset();
    entry.items = {{"READ IMEI", "FAIL", {""}, "86740", 600}};
    ASSERT_TRUE(AppendUnitJournal(dir.Path(), entry, &error)) << error;

    const ProgramRun run = Report({"journal", file.string()});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Journal entries: 2 (stored 1, refused 1; pass 1, fail 1; maintenance 0)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Lines skipped, not whole entries: 1\n"), std::string::npos);
    EXPECT_NE(run.out.find("One-key test: 1 timed, average 40.0 s, longest 40.0 s\n"), std::string::npos);
    EXPECT_NE(run.out.find("  READ IMEI  2  1  500  600\n"), std::string::npos);
}

// A reader that opens the page at any moment finds a whole page; two periods
// give two pages; SIGINT ends watch with status 0 and nothing left behind.
TEST(ReportProgram, WatchRewritesWholePagesUntilInterrupted)
{
    TempWorkDir dir;
    WriteResultDbs(dir.Path(), LineDayRows());
    std::atomic<bool> running = true;
    std::set<std::string> pages;
    int torn = 0;
    std::thread reader([&] {
        while (running) {
            const std::string page = ReadFileText("page.html");
            if (page.empty())
                continue;
            const bool whole = page.rfind("<!DOCTYPE html>", 0) == 0 && page.ends_with("</html>\n") &&
                               page.find("<meta http-equiv=\"refresh\" content=\"1\">") != std::string::npos;
            torn += !whole;
            pages.insert(page);
        }
    });
    const std::string command = std::string(RURIZUDA_REPORT_PROGRAM) +
                                " watch --every 1 --html page.html & sleep 2.5; kill -INT $!; wait $!";
    const ProgramRun run = RunProgram({"/bin/sh", "-c", command});
    running = false;
    reader.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_GE(pages.size(), 2u);  // each page tells the second it was made
    EXPECT_FALSE(std::filesystem::exists("page.html.partial"));
}

// Once watch has made a page, a source that turns unreadable leaves that page
// in place; watch says why and goes on.
TEST(ReportProgram, WatchKeepsTheLastPageWhenTheSourceFails)
{
    TempWorkDir dir;
    WriteResultDbs(dir.Path(), LineDayRows());
    const std::string command = std::string(RURIZUDA_REPORT_PROGRAM) +
                                " watch --every 1 --html page.html 2>watch.err & sleep 0.7;"
                                " mv PASS.mdb good.mdb; echo 'not a database, long enough to be read' > PASS.mdb;"
                                " sleep 1.5; kill -INT $!; wait $!";
    const ProgramRun run = RunProgram({"/bin/sh", "-c", command});
    EXPECT_EQ(run.status, 0);
    const std::string page = ReadFileText("page.html");
    EXPECT_NE(page.find("first-pass yield (3 of 7)"), std::string::npos) << page.substr(0, 2000);
    EXPECT_NE(ReadFileText("watch.err").find("PASS.mdb: not a readable result database"), std::string::npos);
}

TEST(ReportProgram, JournalDurationsReachThePage)
{
    TempWorkDir dir;
    WriteResultDbs(dir.Path(), LineDayRows());
    UnitJournalEntry entry;
    entry.station = "S<9>";
    entry.recorded = JournalClock::now();
    entry.items = {{"READ IMEI", "PASS", {}, "", 420}};
    std::string error;
    ASSERT_TRUE(AppendUnitJournal(dir.Path(), entry, &error)) << error;
    ASSERT_EQ(Report({"yield", "--journal", dir.Path().string(), "--html", "page.html"}).status, 0);
    const std::string page = ReadFileText("page.html");
    EXPECT_NE(page.find("<td>S&lt;9&gt;</td><td>READ IMEI</td><td>1</td><td>420</td><td>420</td>"), std::string::npos);
    ASSERT_EQ(Report({"yield", "--html", "plain.html"}).status, 0);
    EXPECT_EQ(ReadFileText("plain.html").find("Item durations"), std::string::npos);
}

TEST(ReportProgram, BadInputEndsWithAReasonAndStatus)
{
    TempWorkDir dir;
    {
        std::ofstream("junk.mdb") << "this is not a database file, whatever its name says it is";
    }
    WriteResultDb("PASS.mdb", {});
    std::filesystem::create_symlink("loop.mdb", "loop.mdb");  // there, but cannot be read
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{}, 2},
        {{"plot"}, 2},
        {{"yield", "--from", "07.12.2026"}, 2},
        {{"yield", "--from", "2026-12-08", "--to", "2026-12-07"}, 2},
        {{"export", "--html", "x.html"}, 2},
        {{"export", "PASS.mdb"}, 2},
        {{"export", "PASS.mdb", "junk.mdb"}, 1},
        {{"yield", "loop.mdb", "FAIL.mdb"}, 1},
        {{"yield", "--html", "no-such-folder/report.html"}, 1},
        {{"journal"}, 2},
        {{"journal", "--html", "x.html", "a.jsonl"}, 2},
        {{"journal", "absent.jsonl"}, 1},
        {{"watch", "--html", "x.html"}, 2},
        {{"watch", "--every", "0", "--html", "x.html"}, 2},
        {{"watch", "--every", "1", "--html", "x.html", "PASS.mdb", "junk.mdb"}, 1},
        {{"yield", "--every", "5"}, 2},
        {{"yield", "--station", "S1"}, 2},
        {{"yield", "--db", "postgresql://h/line", "PASS.mdb", "FAIL.mdb"}, 2},
        {{"yield", "--threshold-2g", "high"}, 2},
        {{"yield", "--profile", "absent.ini"}, 1},
        {{"export"}, 0},  // FAIL.mdb missing: no failed rows yet
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Report(c.args).status, c.status) << ::testing::PrintToString(c.args);
    }
}

TEST(ReportOptions, ValuesReachTheirFields)
{
    const ReportOptions o = ParseReportOptions({"watch", "--every", "30", "--html", "p.html", "--db", "postgresql://h/l",
                                                "--station", "S1", "--station", "S2", "--threshold-3g", "-85",
                                                "--drift", "3", "--journal", "a", "--journal", "b", "--profile",
                                                "w.ini"});
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.everySeconds, 30);
    EXPECT_EQ(o.stations, (std::vector<std::string>{"S1", "S2"}));
    EXPECT_FALSE(o.signalSettings.thresholds[0]);
    EXPECT_EQ(o.signalSettings.thresholds[1], -85);
    EXPECT_FALSE(o.signalSettings.thresholds[2]);
    EXPECT_EQ(o.signalSettings.driftLimit, 3);
    EXPECT_EQ(o.journalFolders, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o.profile, "w.ini");
    for (const char* number : {"3-", "--", "1e3", "", "1234567890"})
        EXPECT_NE(ParseReportOptions({"yield", "--threshold-2g", number}).error, "") << number;
}

// Thresholds missing on the command line come from the profile's keys.
TEST(ReportOptions, ProfileGivesTheThresholdsNotGiven)
{
    TempWorkDir dir;
    {
        std::ofstream("workstation.ini") << "[Station]\n2GRSSI=30\n3GRSSI=\n4GRSSI=20\n";
        std::ofstream("bad.ini") << "[Station]\n2GRSSI=30dB\n";
    }
    const SignalSettings settings =
        SignalSettingsOf(ParseReportOptions({"yield", "--threshold-4g", "25", "--profile", "workstation.ini"}));
    EXPECT_EQ(settings.thresholds[0], 30);
    EXPECT_FALSE(settings.thresholds[1]);
    EXPECT_EQ(settings.thresholds[2], 25);
    EXPECT_THROW(SignalSettingsOf(ParseReportOptions({"yield", "--profile", "bad.ini"})), ReportError);
}

TEST(LineConnection, APasswordIsRefusedWithoutQuotingIt)
{
    const std::pair<const char*, bool> cases[] = {
        {"postgresql://station:secret@dbhost/line1", true},
        {"postgres://station@dbhost/line1?password=x", true},
        {"postgresql://dbhost/line1?sslmode=require&PASSWORD=x", true},
        {"host=dbhost password = x dbname=line1", true},
        {"postgresql://station@dbhost:5432/line1", false},
        {"postgresql://[::1]:5432/line1?application_name=password", false},
        {"host=dbhost dbname=password_store", false},
    };
    for (const auto& [connection, has] : cases) {
        const std::string refusal = ConnectionRefusal(connection);
        EXPECT_EQ(!refusal.empty(), has) << connection;
        EXPECT_EQ(refusal.find("secret"), std::string::npos) << refusal;
    }
}

}  // namespace
