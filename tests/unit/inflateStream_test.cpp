/*
 * Tests the code that writes a compressed buffer to disk, inflates it into a file and reports zlib
 * errors on stderr. Streams are made here with zlib's own deflate, then cut, altered or extended,
 * and the inflated file is compared with the data they came from. The return code, the file
 * contents and the text on stderr are checked together, since a failure can leave partial output.
 * Each test works in its own temporary folder, and stderr is sent to a file there only while a
 * call is being observed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "install/inflateStream.h"
#include "testSupport.h"

namespace {

const char kDataError[] = "zpipe: invalid or incomplete deflate data\n";

// `data` through zlib's deflate: in the zlib wrapper (windowBits 15) that the
// payload streams use, or raw (-15) or in a gzip wrapper (31), which a zlib
// reader must refuse.
std::string deflated(const std::string& data, int windowBits = 15, int level = Z_DEFAULT_COMPRESSION,
                     const std::string& dictionary = std::string()) {
    // Zeroed allocator fields make zlib use its default allocation functions, so this has to come
    // before deflateInit2.
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The dictionary has to be set between initialisation and the first deflate call. The stream
    // header then asks for it, and a reader that has no dictionary cannot go on.
    if (!dictionary.empty()) {
        EXPECT_EQ(deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dictionary.data()),
                                       static_cast<uInt>(dictionary.size())),
                  Z_OK);
    }
    // There must be room for the whole stream, because deflate is called just once and has to
    // reach Z_STREAM_END. The excess is cut off afterwards by total_out.
    std::string out(deflateBound(&s, static_cast<uLong>(data.size())) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Fixed-seed bytes that deflate cannot shrink.
std::string noise(size_t count, unsigned seed) {
    std::string out(count, '\0');
    for (auto& c : out) {
        // The byte is taken from bits 23 to 30 of the state, as the low bits of such a generator
        // repeat after short periods and would compress.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return out;
}

// Numbered lines compress well yet differ from each other. The last line is cut to reach the exact
// count, and the \r\n endings would show a file written in text mode, where \n gains another \r.
std::string text(size_t count) {
    std::string out;
    for (int i = 0; out.size() < count; ++i)
        out += "line " + std::to_string(i) + " of the file\r\n";
    out.resize(count);
    return out;
}

// Routes the C runtime's stderr (fd 2) into a file while alive; text() gives
// what arrived.
class StderrCapture {
public:
    // Anything already buffered is flushed first so that it goes to the old target. After _dup2,
    // descriptor 2 keeps the file open by itself, and the extra descriptor can be closed.
    explicit StderrCapture(const std::wstring& dir) : path_(dir + L"stderr.txt") {
        fflush(stderr);
        saved_ = _dup(_fileno(stderr));
        int fd = _wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0666);
        _dup2(fd, _fileno(stderr));
        _close(fd);
    }
    // Gives stderr back even when a failed ASSERT leaves the test early.
    ~StderrCapture() { restore(); }
    // Restoring first flushes stderr and closes the capture file, so the text is complete when it
    // is read. Capturing ends here: output written after this call goes to the old stderr.
    std::string text() {
        restore();
        return readFileBytes(path_);
    }

private:
    void restore() {
        // Makes a second call harmless, since the destructor runs after text() has already
        // restored the stream.
        if (saved_ < 0) return;
        fflush(stderr);
        _dup2(saved_, _fileno(stderr));
        _close(saved_);
        saved_ = -1;
    }
    std::wstring path_;
    int saved_ = -1;
};

// What the inflated file must hold, compared with the data of the row.
enum class Output { whole, prefix, unchecked };

// One stream and what decompressFile must make of it. For a stream that fails before any output,
// data is empty and output is whole, which demands an existing but empty file.
struct InflateRow {
    const char* name;
    std::string stream;
    int result;
    std::string data;  // what the stream was made from
    Output output;
    size_t minOutput = 0;  // bytes that must have been inflated before the failure
};

// Builds good streams, good ones with extra bytes behind them, and broken or foreign ones. Sizes
// are chosen around the 16 KiB buffers: below, exactly at and well above. Bytes after the end of a
// stream are no error, while a stream that ends too soon is Z_DATA_ERROR, even if only the last 2
// bytes are missing.
std::vector<InflateRow> inflateRows() {
    const std::string small = "Arvex stand-in content\r\n";
    const std::string big = text(200000);         // many 16 KiB output chunks
    const std::string rough = noise(70000, 7);    // a stream of several 16 KiB reads
    const std::string chunk = text(16384);        // fills the output buffer exactly
    const std::string dict = "kerf line shape tolva arvex";
    const std::string bigStream = deflated(big);

    std::string flipped = bigStream;
    // Damage in the middle may be noticed at once or only at the final checksum, so the output of
    // this row is left unchecked.
    flipped[flipped.size() / 2] ^= 0x55;
    std::string badCheck = deflated(small);
    // The last byte belongs to the checksum of the uncompressed data. The data itself inflates
    // correctly, and only the final comparison fails.
    badCheck.back() ^= 1;
    std::string badHeader = deflated(small);
    // Read as one 16-bit number, a zlib header must be a multiple of 31. For example 0x789C is
    // 30876 = 31 * 996, and changing the lowest bit gives 30877.
    badHeader[1] ^= 1;  // the header check bits no longer add up

    return {
        {"good", deflated(small), 0, small, Output::whole},
        {"empty output", deflated(std::string()), 0, std::string(), Output::whole},
        {"output larger than 16 KiB", bigStream, 0, big, Output::whole},
        {"stream larger than 16 KiB", deflated(rough), 0, rough, Output::whole},
        {"output of exactly 16 KiB", deflated(chunk), 0, chunk, Output::whole},
        {"level 9 stream", deflated(big, 15, 9), 0, big, Output::whole},
        {"trailing garbage", deflated(small) + "GARBAGE after the end", 0, small, Output::whole},
        {"trailing garbage, large", bigStream + noise(40000, 3), 0, big, Output::whole},
        {"trailing second stream", deflated(small) + deflated("second"), 0, small,
         Output::whole},
        {"truncated in the middle", bigStream.substr(0, bigStream.size() / 2), Z_DATA_ERROR, big,
         Output::prefix, big.size() / 4},
        {"truncated in the trailer", deflated(small).substr(0, deflated(small).size() - 2),
         Z_DATA_ERROR, small, Output::prefix},
        {"header only", deflated(small).substr(0, 2), Z_DATA_ERROR, std::string(), Output::whole},
        {"empty file", std::string(), Z_DATA_ERROR, std::string(), Output::whole},
        {"corrupt data", flipped, Z_DATA_ERROR, big, Output::unchecked},
        {"corrupt check value", badCheck, Z_DATA_ERROR, small, Output::prefix},
        {"corrupt header", badHeader, Z_DATA_ERROR, std::string(), Output::whole},
        {"preset dictionary", deflated(small, 15, Z_DEFAULT_COMPRESSION, dict), Z_DATA_ERROR,
         std::string(), Output::whole},
        {"raw deflate", deflated(small, -15), Z_DATA_ERROR, std::string(), Output::whole},
        {"gzip wrapper", deflated(small, 31), Z_DATA_ERROR, std::string(), Output::whole},
    };
}

class InflateStream : public ::testing::Test {
protected:
    void SetUp() override {
        // The source line of the running test makes the folder name unique within this file, so
        // tests do not meet each other's leftovers.
        dir = freshTempDir(L"zlibwrapper-" + std::to_wstring(::testing::UnitTest::GetInstance()
                                                                  ->current_test_info()
                                                                  ->line()));
    }
    void TearDown() override { removeTree(dir); }
    std::wstring dir;
    TZLibWrapper zw;
};

// Takes each row through both steps: writeBufferToFile stores the stream, decompressFile inflates
// it. A failing row must still leave its output file behind, holding what was inflated up to the
// error.
TEST_F(InflateStream, DecompressFileOnStreamTable) {
    for (const auto& row : inflateRows()) {
        SCOPED_TRACE(row.name);
        const std::wstring zip = dir + L"file.bin.zip", out = dir + L"file.bin";
        ASSERT_EQ(zw.writeBufferToFile(reinterpret_cast<const unsigned char*>(row.stream.data()),
                                       static_cast<int>(row.stream.size()), zip),
                  1);
        // Confirms the stored stream first, so that a fault in writing is not mistaken for one in
        // inflating.
        ASSERT_EQ(readFileBytes(zip), row.stream);

        StderrCapture err(dir);
        int result = zw.decompressFile(zip, out);
        // Read before the checks, so stderr is back in place when they run.
        std::string errText = err.text();

        EXPECT_EQ(result, row.result);
        EXPECT_EQ(errText, row.result == 0 ? "" : kDataError);
        ASSERT_TRUE(exists(out));
        std::string written = readFileBytes(out);
        if (row.output == Output::whole) {
            // Compared inside EXPECT_TRUE so that a mismatch prints two sizes rather than up to
            // 200000 bytes of content.
            EXPECT_TRUE(written == row.data) << "got " << written.size() << " of "
                                             << row.data.size() << " bytes";
        } else if (row.output == Output::prefix) {
            // Output longer than the data fails here as well, because compare then sees strings of
            // different length. Empty output passes, which is why rows can set a minimum.
            EXPECT_TRUE(row.data.compare(0, written.size(), written) == 0)
                << "output of " << written.size() << " bytes is no prefix of the data";
            // The stream cut in half must yield at least 200000 / 4 = 50000 bytes, which shows
            // that output was written as it was produced.
            EXPECT_GE(written.size(), row.minOutput);
        }
        // Without this, the next row could find the file of the previous one and pass the check
        // that its output exists.
        DeleteFileW(out.c_str());
        DeleteFileW(zip.c_str());
    }
}

// The 6 bytes of "HEADER" are skipped by the caller's fseek. Rewinding the source would make them
// the zlib header and fail, and "tail" must not reach the output.
TEST_F(InflateStream, InflateFileReadsFromCurrentPositionAndStopsAtStreamEnd) {
    const std::string data = text(40000);
    const std::string src = "HEADER" + deflated(data) + "tail";
    ASSERT_TRUE(writeFileBytes(dir + L"src", src));
    FILE* in = _wfopen((dir + L"src").c_str(), L"rb");
    FILE* out = _wfopen((dir + L"dst").c_str(), L"wb");
    ASSERT_TRUE(in && out);
    ASSERT_EQ(fseek(in, 6, SEEK_SET), 0);
    EXPECT_EQ(zw.inflateFile(in, out), Z_OK);
    fclose(in);
    // The output may still sit in the stream's buffer, so it has to be closed before the file is
    // read back.
    fclose(out);
    EXPECT_TRUE(readFileBytes(dir + L"dst") == data);
}

TEST_F(InflateStream, InflateFileReportsStreamErrorsAsErrno) {
    const std::string stream = deflated(text(50000));
    ASSERT_TRUE(writeFileBytes(dir + L"good.zip", stream));

    // A source whose handle has no read access: the runtime believes the
    // stream readable, Windows refuses the read, and the error flag comes on.
    HANDLE h = CreateFileW((dir + L"wo.zip").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The descriptor takes over the handle and the FILE takes over the descriptor, so neither is
    // closed separately.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    FILE* writeOnly = _fdopen(fd, "rb");
    FILE* out = _wfopen((dir + L"out1").c_str(), L"wb");
    ASSERT_TRUE(writeOnly && out);
    // A failed read returns no bytes, just like the end of the file. Only the stream's error flag
    // tells them apart; without checking it the result would be Z_DATA_ERROR.
    EXPECT_EQ(zw.inflateFile(writeOnly, out), Z_ERRNO);
    fclose(writeOnly);  // closes the handle too
    fclose(out);

    // A destination opened for reading takes no bytes.
    FILE* in = _wfopen((dir + L"good.zip").c_str(), L"rb");
    FILE* readOnly = _wfopen((dir + L"good.zip").c_str(), L"rb");
    ASSERT_TRUE(in && readOnly);
    EXPECT_EQ(zw.inflateFile(in, readOnly), Z_ERRNO);
    fclose(in);
    fclose(readOnly);
    EXPECT_EQ(readFileBytes(dir + L"good.zip"), stream);
}

// The results are 1 for success, 0 when the file cannot be opened, and -1 when it was opened but
// the bytes were refused or not written.
TEST_F(InflateStream, WriteBufferToFileResults) {
    const std::string data = noise(100000, 11);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());

    EXPECT_EQ(zw.writeBufferToFile(bytes, static_cast<int>(data.size()), dir + L"a.zip"), 1);
    EXPECT_TRUE(readFileBytes(dir + L"a.zip") == data);

    // An existing, longer file is replaced, not appended to or overlaid.
    EXPECT_EQ(zw.writeBufferToFile(bytes, 10, dir + L"a.zip"), 1);
    EXPECT_EQ(readFileBytes(dir + L"a.zip"), data.substr(0, 10));

    // A size of zero is a success and still creates the file.
    EXPECT_EQ(zw.writeBufferToFile(bytes, 0, dir + L"empty.zip"), 1);
    EXPECT_TRUE(exists(dir + L"empty.zip"));
    EXPECT_EQ(readFileBytes(dir + L"empty.zip"), "");

    // A negative size is refused without reading the buffer.
    EXPECT_EQ(zw.writeBufferToFile(bytes, -5, dir + L"negative.zip"), -1);
    EXPECT_EQ(readFileBytes(dir + L"negative.zip"), "");

    EXPECT_EQ(zw.writeBufferToFile(bytes, 10, dir + L"missing\\b.zip"), 0);
    EXPECT_FALSE(exists(dir + L"missing"));
    EXPECT_EQ(zw.writeBufferToFile(bytes, 10, dir), 0);  // a folder
}

// The three quotes are dropped when writing, so the file is named subname.dat.zip. decompressFile
// uses the name as given, and Windows allows no quotes in file names, so the open fails. A caller
// has to remove them before inflating.
TEST_F(InflateStream, QuotesAreRemovedForWritingButNotForInflating) {
    const std::string stream = deflated("quoted");
    const std::wstring quoted = dir + L"\"sub\"name.dat\".zip";
    EXPECT_EQ(zw.writeBufferToFile(reinterpret_cast<const unsigned char*>(stream.data()),
                                   static_cast<int>(stream.size()), quoted),
              1);
    EXPECT_EQ(readFileBytes(dir + L"subname.dat.zip"), stream);

    StderrCapture err(dir);
    EXPECT_EQ(zw.decompressFile(quoted, dir + L"subname.dat"), Z_STREAM_ERROR);
    EXPECT_EQ(err.text(), "");
    EXPECT_FALSE(exists(dir + L"subname.dat"));
}

TEST_F(InflateStream, DecompressFileCannotOpen) {
    const std::string stream = deflated("content");
    ASSERT_TRUE(writeFileBytes(dir + L"src.zip", stream));
    StderrCapture err(dir);

    EXPECT_EQ(zw.decompressFile(dir + L"absent.zip", dir + L"out"), Z_STREAM_ERROR);
    EXPECT_FALSE(exists(dir + L"out")) << "the destination is opened only after the source";

    // Here the source opens and the destination does not, so the function returns early with one
    // file open that it must close.
    EXPECT_EQ(zw.decompressFile(dir + L"src.zip", dir + L"missing\\out"), Z_STREAM_ERROR);
    // The source was closed again: Windows refuses to delete an open file.
    EXPECT_TRUE(DeleteFileW((dir + L"src.zip").c_str()));
    EXPECT_EQ(err.text(), "") << "failures to open are not described";
}

// The old file has 90000 bytes and the new content 30000, so writing over it without truncation
// would leave a tail. The deletions at the end succeed only if both files were closed.
TEST_F(InflateStream, DecompressFileReplacesAnExistingFileAndClosesBoth) {
    const std::string data = text(30000);
    const std::string stream = deflated(data);
    ASSERT_TRUE(writeFileBytes(dir + L"f.zip", stream));
    ASSERT_TRUE(writeFileBytes(dir + L"f", noise(90000, 5)));
    EXPECT_EQ(zw.decompressFile(dir + L"f.zip", dir + L"f"), Z_OK);
    EXPECT_TRUE(readFileBytes(dir + L"f") == data);
    EXPECT_TRUE(DeleteFileW((dir + L"f.zip").c_str()));
    EXPECT_TRUE(DeleteFileW((dir + L"f").c_str()));
}

// A path converted to the ANSI code page on its way would hold question marks, which Windows does
// not accept in file names, and the open would fail.
TEST_F(InflateStream, PathsOutsideTheAnsiCodePage) {
    // Cyrillic, Greek and CJK: '?' in code page 1252.
    const std::wstring sub = dir + L"\u0416\u03A9\u6587\\";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    const std::string data = text(20000);
    const std::string stream = deflated(data);
    EXPECT_EQ(zw.writeBufferToFile(reinterpret_cast<const unsigned char*>(stream.data()),
                                   static_cast<int>(stream.size()), sub + L"\u0431.dll.zip"),
              1);
    EXPECT_EQ(zw.decompressFile(sub + L"\u0431.dll.zip", sub + L"\u0431.dll"), Z_OK);
    EXPECT_TRUE(readFileBytes(sub + L"\u0431.dll") == data);
}

// Z:\dev\full is the host's /dev/full: every write fails with "disk full",
// which is the one way to make a write fail for real under Wine.
TEST_F(InflateStream, FullDisk) {
    const std::wstring full = L"Z:\\dev\\full";
    FILE* probe = _wfopen(full.c_str(), L"wb");
    // Where the device does not exist, as on Windows itself, the test is skipped rather than
    // failed.
    if (!probe) GTEST_SKIP() << "no /dev/full on this host";
    fclose(probe);

    const std::string small = "fits in the stream buffer";
    const std::string large = noise(100000, 13);
    // A small write is only buffered; the failure shows when it is flushed.
    EXPECT_EQ(zw.writeBufferToFile(reinterpret_cast<const unsigned char*>(small.data()),
                                   static_cast<int>(small.size()), full),
              -1);
    // This is more than the stream buffer holds, so the write itself fails before any closing
    // flush. The result must be the same.
    EXPECT_EQ(zw.writeBufferToFile(reinterpret_cast<const unsigned char*>(large.data()),
                                   static_cast<int>(large.size()), full),
              -1);

    // Small output: inflateFile's own writes succeed into the buffer, and the
    // failed flush must still turn success into an error.
    for (const std::string& data : {small, large}) {
        SCOPED_TRACE(data.size());
        ASSERT_TRUE(writeFileBytes(dir + L"s.zip", deflated(data)));
        StderrCapture err(dir);
        EXPECT_EQ(zw.decompressFile(dir + L"s.zip", full), Z_ERRNO);
        // Only the prefix appears, because the report looks at the error flags of stdin and
        // stdout, and the failure was on a different stream.
        EXPECT_EQ(err.text(), "zpipe: ");
    }
}

struct ReportRow {
    int code;
    bool stdinError, stdoutError;
    const char* text;
};

// For Z_ERRNO the flags choose the text, and with both set both lines appear after one prefix.
// Other codes ignore the flags, as the second Z_DATA_ERROR row shows. Codes without a text of
// their own, Z_OK and the unknown -100 among them, print the bare prefix with no line end.
const ReportRow kReportRows[] = {
    {Z_ERRNO, false, false, "zpipe: "},
    {Z_ERRNO, true, false, "zpipe: error reading stdin\n"},
    {Z_ERRNO, false, true, "zpipe: error writing stdout\n"},
    {Z_ERRNO, true, true, "zpipe: error reading stdin\nerror writing stdout\n"},
    {Z_STREAM_ERROR, false, false, "zpipe: invalid compression level\n"},
    {Z_DATA_ERROR, false, false, "zpipe: invalid or incomplete deflate data\n"},
    {Z_DATA_ERROR, true, true, "zpipe: invalid or incomplete deflate data\n"},
    {Z_MEM_ERROR, false, false, "zpipe: out of memory\n"},
    {Z_BUF_ERROR, false, false, "zpipe: "},
    {Z_VERSION_ERROR, false, false, "zpipe: zlib version mismatch!\n"},
    {Z_OK, false, false, "zpipe: "},
    {Z_NEED_DICT, false, false, "zpipe: "},
    {-100, false, false, "zpipe: "},
};

TEST_F(InflateStream, ReportZlibErrorTexts) {
    for (const auto& row : kReportRows) {
        SCOPED_TRACE(::testing::Message() << "code " << row.code << " stdin error "
                                          << row.stdinError << " stdout error " << row.stdoutError);
        // The runtime's own error flags, as a failed read or write would leave
        // them; cleared again before anything else uses the streams.
        if (row.stdinError) stdin->_flag |= _IOERR;
        if (row.stdoutError) stdout->_flag |= _IOERR;
        std::string got;
        {
            // The inner scope ends the capture before the flags are cleared and the result is
            // compared.
            StderrCapture err(dir);
            zw.reportZlibError(row.code);
            got = err.text();
        }
        // A flag left set would add its line to the next Z_ERRNO row, and the runner prints its
        // own results to stdout.
        clearerr(stdin);
        clearerr(stdout);
        EXPECT_EQ(got, row.text);
    }
}

}  // namespace
