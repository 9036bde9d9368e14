/*
 * Proves that the compressed files built into the setup program are the right ones, whole, in
 * extraction order, and that damage to them is noticed. One index ties everything together: entry
 * i of the payload table, of the expected names and of the build's source paths is the same file,
 * so the three lists must change together. The streams are inflated once with zlib directly and
 * once through the installer's own wrapper, and both results are compared with the source file's
 * bytes. The integrity tests work on damaged copies of real streams, and the last test starts the
 * extracted programs and reads back what they record.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "install/inflateStream.h"
#include "install/installRun.h"
#include "install/payloadCheck.h"
#include "payload/payload.h"
#include "payloadSources.h"
#include "testSupport.h"

namespace {

// What one row of the payload table must say; the row's position in the array is part of the
// expectation.
struct ExpectedEntry {
    const wchar_t* tempName;
    TPayloadTarget target;
};

// A new entry needs its row at the same position. With too few rows the array still compiles, but
// the rest get a null name, which the table test then reports as a mismatch.
const ExpectedEntry kExpected[payloadEntryCount] = {
    {L"tolva.dll.zip", TPayloadTarget::installFolder},
    {L"tolvaPrefs.dll.zip", TPayloadTarget::installFolder},
    {L"Arvex.exe.zip", TPayloadTarget::installFolder},
    {L"ArvexUninst.exe.zip", TPayloadTarget::installFolder},
    {L"support\\kerfset.shx.zip", TPayloadTarget::installFolder},
    {L"support\\arvex.lin.zip", TPayloadTarget::installFolder},
    {L"TolvaDllDB.sqlite.zip", TPayloadTarget::documentsFolder},
};

// The tests index the source list with the table's index, so a shorter list would be read past its
// end.
static_assert(sizeof arvexPayloadSourceFiles / sizeof arvexPayloadSourceFiles[0] ==
                  payloadEntryCount,
              "one source file per entry");

// Keeps the folder part: "support\kerfset.shx.zip" becomes "support\kerfset.shx". The name must
// end in a four-character extension, as nothing here checks what is cut off.
std::wstring installedName(const wchar_t* tempName) {
    std::wstring name = tempName;
    return name.substr(0, name.size() - 4);  // drop ".zip"
}

std::string sourceBytes(int i) {
    return readFileBytes(hostPathToWindows(arvexPayloadSourceFiles[i]));
}

// Inflates exactly `size` bytes with zlib itself; `exact` tells whether the
// stream ended on its last byte.
std::string inflateAll(const unsigned char* data, int size, int* result, bool* exact) {
    // The zeroed structure matters: null allocator fields make zlib use its own, and inflateInit
    // reads the input fields before they are set below.
    z_stream s{};
    inflateInit(&s);
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = static_cast<uInt>(size);
    std::string out;
    char buf[65536];
    int ret;
    // Ends on damaged or truncated input too: once inflate can make no progress it returns
    // Z_BUF_ERROR, which is not Z_OK.
    do {
        s.next_out = reinterpret_cast<Bytef*>(buf);
        s.avail_out = sizeof buf;
        ret = inflate(&s, Z_NO_FLUSH);
        // The last call may deliver bytes along with Z_STREAM_END, so the output is taken before
        // the result is looked at.
        out.append(buf, sizeof buf - s.avail_out);
    } while (ret == Z_OK);
    *result = ret;
    *exact = ret == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return out;
}

TEST(Payload, TableInExtractionOrder) {
    for (int i = 0; i < payloadEntryCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(payloadEntries[i].tempName, kExpected[i].tempName);
        EXPECT_EQ(payloadEntries[i].target, kExpected[i].target);
        // The build listed the files in the same order.
        std::string source = arvexPayloadSourceFiles[i];
        std::wstring name = installedName(kExpected[i].tempName);
        // Copying wide characters into narrow ones one by one holds only while the expected names
        // are plain ASCII.
        std::string tail(name.begin(), name.end());
        for (auto& c : tail) c = c == '\\' ? '/' : c;
        // Compares only the end of the path, as the folders before it depend on the build machine:
        // "support/kerfset.shx" is matched against the last 19 characters. Without the min, a path
        // shorter than the name would wrap the subtraction and make substr throw.
        EXPECT_EQ(source.substr(source.size() - std::min(source.size(), tail.size())), tail);
    }
}

TEST(Payload, EntriesAreCompleteZlibStreamsOfTheirFiles) {
    for (int i = 0; i < payloadEntryCount; ++i) {
        const TPayloadEntry& e = payloadEntries[i];
        SCOPED_TRACE(::testing::Message() << "entry " << i << " size " << e.size);
        // Two header bytes and a four-byte Adler-32 trailer make six, so a stream with any data is
        // longer. It is an ASSERT because the next lines read the first two bytes.
        ASSERT_GT(e.size, 6);
        // The zlib header for deflate with a 32 KB window at the default level; read as one
        // number, 0x789C is 30876, or 31 × 996, the multiple of 31 that the format asks for.
        EXPECT_EQ(e.data[0], 0x78);
        EXPECT_EQ(e.data[1], 0x9C);
        int result = 0;
        bool exact = false;
        std::string inflated = inflateAll(e.data, e.size, &result, &exact);
        EXPECT_EQ(result, Z_STREAM_END);
        EXPECT_TRUE(exact) << "the size is not the stream's exact length";
        std::string source = sourceBytes(i);
        // Without this, an empty source would match an entry that inflates to nothing.
        EXPECT_FALSE(source.empty());
        // A plain comparison inside EXPECT_TRUE, so that a failure prints two lengths and not
        // whole binary files.
        EXPECT_TRUE(inflated == source) << "inflates to " << inflated.size() << " bytes, file has "
                                        << source.size();
    }
}

// The table describes the bytes the program carries, so the check before the
// first write passes on a good build.
TEST(Payload, TableRecordsTheLengthAndCrcOfEachCarriedStream) {
    for (int i = 0; i < payloadEntryCount; ++i) {
        const TPayloadEntry& e = payloadEntries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.end - e.data, e.size);
        EXPECT_EQ(crc32(0L, e.data, static_cast<uInt>(e.size)), e.crc);
        EXPECT_TRUE(payloadIntact(e));
    }
}

// The check against a copy of a real stream: any changed byte (header,
// deflate data, Adler-32 trailer) or length that differs from the table is
// refused.
TEST(PayloadCheck, RefusesAnyStreamThatDiffersFromTheTable) {
    const TPayloadEntry& real = payloadEntries[0];
    const std::string good(reinterpret_cast<const char*>(real.data), static_cast<size_t>(real.size));
    ASSERT_GT(good.size(), 16u);
    // Computed from the copy, not taken from the table, so a wrong CRC in the table cannot upset
    // these rows.
    const unsigned long goodCrc = crc32(0L, reinterpret_cast<const Bytef*>(good.data()), static_cast<uInt>(good.size()));
    enum Change { none, flipByte, carriedShorter, carriedLonger, recordedCrcOff };
    const struct Row {
        const char* what;
        Change change;
        size_t at;  // the byte for flipByte
        bool intact;
    } rows[] = {
        {"good stream", none, 0, true},
        {"first byte flipped", flipByte, 0, false},
        {"one byte flipped in the middle", flipByte, good.size() / 2, false},
        {"last byte flipped", flipByte, good.size() - 1, false},
        {"one byte fewer carried than recorded", carriedShorter, 0, false},
        {"one byte more carried than recorded", carriedLonger, 0, false},
        {"recorded CRC differs in one bit", recordedCrcOff, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string carried = good + "x";  // room for the longer case
        // For a stream of 100 bytes, carried starts with 101: the longer case keeps all of them,
        // the shorter one keeps 99, and the others drop the "x" and keep 100.
        carried.resize(good.size() + (row.change == carriedLonger ? 1 : 0) - (row.change == carriedShorter ? 1 : 0));
        if (row.change == flipByte) carried[row.at] = static_cast<char>(carried[row.at] ^ 0x01);
        const auto* first = reinterpret_cast<const unsigned char*>(carried.data());
        // The recorded size stays that of the real stream while the end pointer follows the copy.
        // In the longer case the first real.size bytes still have the right CRC, so only comparing
        // the lengths can refuse it.
        TPayloadEntry e{first, first + carried.size(), real.size,
                        row.change == recordedCrcOff ? goodCrc ^ 0x80000000UL : goodCrc, real.tempName, real.target};
        EXPECT_EQ(payloadIntact(e), row.intact);
    }
}

// The check a piece at a time, as the wizard's idle time does it: whatever
// the piece, each step reads that much more and the answer is that of the
// whole check; a damaged stream ends it there, and the run's finish() gives
// the answer from wherever the steps had got to.
TEST(PayloadCheck, PieceByPieceGivesTheAnswerOfTheWholeCheck) {
    // Copies of three real streams, which each row may damage.
    const int picked[] = {4, 5, 6};
    enum Change { none, flipByte, carriedShorter };
    const struct Row {
        const char* what;
        Change change;
        int stream;  // of the three
        bool intact;
    } rows[] = {
        {"all intact", none, 0, true},
        {"a byte of the first flipped", flipByte, 0, false},
        {"a byte of the second flipped", flipByte, 1, false},
        {"the last one byte short", carriedShorter, 2, false},
    };
    for (const Row& row : rows) {
        std::string carried[3];
        TPayloadEntry entries[3];
        size_t total = 0;
        for (int i = 0; i < 3; ++i) {
            const TPayloadEntry& real = payloadEntries[picked[i]];
            carried[i].assign(reinterpret_cast<const char*>(real.data), static_cast<size_t>(real.size));
            if (i == row.stream && row.change == flipByte) carried[i][carried[i].size() / 2] ^= 0x10;
            if (i == row.stream && row.change == carriedShorter) carried[i].pop_back();
            // Taken after the damage is done, since the entry points into this string, which must
            // stay unchanged until the row's checks are over.
            const auto* first = reinterpret_cast<const unsigned char*>(carried[i].data());
            entries[i] = TPayloadEntry{first, first + carried[i].size(), real.size, real.crc, real.tempName, real.target};
            total += carried[i].size();
        }
        // Settles the whole check's answer first, so that the steps below are measured against a
        // known result.
        ASSERT_EQ(std::all_of(std::begin(entries), std::end(entries), [](const TPayloadEntry& e) { return payloadIntact(e); }),
                  row.intact);
        for (size_t piece : {size_t(1), size_t(1000), size_t(4096), total}) {
            SCOPED_TRACE(std::string(row.what) + ", pieces of " + std::to_string(piece));
            TPayloadCheck check(entries, 3);
            // Starts at 1 because the call that returns true ends the loop without being counted
            // in its body.
            size_t steps = 1;
            while (!check.step(piece)) ++steps;
            // Rounds up: 10000 bytes in pieces of 4096 take (10000 + 4095) / 4096 = 3 steps. A
            // piece must run on into the next stream: three streams of 1000 bytes take one such
            // step, not three. Damage may end the check sooner, hence only an upper limit there.
            if (row.intact) EXPECT_EQ(steps, (total + piece - 1) / piece) << "each step checks one piece";
            else EXPECT_LE(steps, (total + piece - 1) / piece);
            EXPECT_TRUE(check.step(piece)) << "done stays done";
            EXPECT_EQ(check.finish(), row.intact);

            // Cut short after a few pieces: the run finishes the rest.
            TPayloadCheck started(entries, 3);
            // A piece of the total size would finish in the first step, so single bytes are used
            // there to leave finish() some work.
            for (int i = 0; i < 3; ++i) started.step(piece == total ? 1 : piece);
            EXPECT_EQ(started.finish(), row.intact);
        }
    }
}

TEST(Payload, ExtractsThroughTheWrapper) {
    const std::wstring dir = freshTempDir(L"payload-extract");
    // Some entry names carry the "support" folder and the documents entry goes to "docs", so both
    // must exist before anything is written.
    ASSERT_TRUE(CreateDirectoryW((dir + L"support").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((dir + L"docs").c_str(), nullptr));
    TZLibWrapper zw;
    for (int i = 0; i < payloadEntryCount; ++i) {
        const TPayloadEntry& e = payloadEntries[i];
        SCOPED_TRACE(i);
        std::wstring folder = e.target == TPayloadTarget::installFolder ? dir : dir + L"docs\\";
        std::wstring temp = folder + e.tempName, installed = folder + installedName(e.tempName);
        // The two calls report success differently: 1 for the write, 0 for the decompression.
        EXPECT_EQ(zw.writeBufferToFile(e.data, e.size, temp), 1);
        EXPECT_EQ(zw.decompressFile(temp, installed), 0);
        EXPECT_TRUE(readFileBytes(installed) == sourceBytes(i));
    }
    removeTree(dir);
}

#ifdef ARVEX_PAYLOAD_STANDINS
// Runs `exe` with `cmd` in `work`, shown with SW_SHOWMINNOACTIVE; its exit code.
DWORD runProgram(const std::wstring& exe, std::wstring cmd, const std::wstring& work) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, which is why cmd is a copy passed by value
    // and handed over as a writable buffer.
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, work.c_str(),
                        &si, &pi)) {
        ADD_FAILURE() << "CreateProcessW: " << GetLastError();
        // Also the value left in place if the exit code cannot be read; the callers expect 0, so
        // either case fails the test.
        return 99;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// Takes the bytes as UTF-16, two to a character; an odd last byte is dropped.
std::wstring readRecord(const std::wstring& path) {
    std::string bytes = readFileBytes(path);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

// End-to-end tests rely on the stand-in programs reporting how they were
// started, in the record format of tests/fixtures/arvexStandIn.cpp.
TEST(Payload, StandinProgramsRecordTheirRun) {
    const std::wstring dir = freshTempDir(L"payload-standin");
    const std::wstring work = dir + L"work folder";
    ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));
    TZLibWrapper zw;
    const struct {
        int entry;
        const wchar_t* variable;
    } programs[] = {{2, L"ARVEX_RAN_FILE"}, {3, L"ARVEXUNINST_RAN_FILE"}};
    for (const auto& p : programs) {
        const TPayloadEntry& e = payloadEntries[p.entry];
        SCOPED_TRACE(e.tempName);
        std::wstring zip = dir + e.tempName, exe = dir + installedName(e.tempName);
        ASSERT_EQ(zw.writeBufferToFile(e.data, e.size, zip), 1);
        ASSERT_EQ(zw.decompressFile(zip, exe), 0);
        // Quoted words and two letters from different scripts: code page 1252 lacks the second and
        // 1251 the first, so a record that passed through either would not match.
        const std::wstring cmd = L"\"" + exe + L"\" first \"two words\" \u00e4\u0416";
        // The last two values come from runProgram: STARTF_USESHOWWINDOW is 1 and
        // SW_SHOWMINNOACTIVE is 7. Changing the start there means changing them here.
        const std::wstring expected = L"exe=" + exe + L"\ncwd=" + work + L"\ncmdline=" + cmd +
                                      L"\nflags=1\nshow=7\n";

        // Beside itself by default.
        EXPECT_EQ(runProgram(exe, cmd, work), 0u);
        std::wstring record = readRecord(exe + L".ran");
        // Ignores case, so a path recorded in other capitals still matches.
        EXPECT_EQ(CompareStringOrdinal(record.c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL)
            << "record: " << std::string(record.begin(), record.end());

        // Where the environment says.
        const std::wstring named = dir + L"named-" + std::to_wstring(p.entry) + L".txt";
        // Set in the test's own process, because the child is started without an environment block
        // and inherits this one; it is removed again after the run so that later children do not
        // see it.
        SetEnvironmentVariableW(p.variable, named.c_str());
        EXPECT_EQ(runProgram(exe, cmd, work), 0u);
        SetEnvironmentVariableW(p.variable, nullptr);
        record = readRecord(named);
        EXPECT_EQ(CompareStringOrdinal(record.c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL)
            << "record: " << std::string(record.begin(), record.end());
        // No ".part" file may remain beside the record once the program has ended.
        EXPECT_EQ(GetFileAttributesW((named + L".part").c_str()), INVALID_FILE_ATTRIBUTES);
    }
    removeTree(dir);
}
#endif

}  // namespace
