#include <gtest/gtest.h>

#include "TzTestFiles.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Files may not grow past limit bytes while this lives; a write beyond fails
// with EFBIG (SIGXFSZ ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old;
    sighandler_t m_oldHandler;
};

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = std::string(std::getenv("HOME")) + "/files-XXXXXX";
        dir = mkdtemp(tmpl.data());
        path = dir + "/Title.htx";
        Put(path, "old line\r\n");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Names in the folder besides the topic file.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path() != path) names.push_back(e.path().filename().string());
        return names;
    }

    std::string dir, path;
};

}  // namespace

TEST_F(FileTest, ShareModesFollowWritersAndDeniers) {
    constexpr unsigned R = TzFile::modeRead, RW = TzFile::modeReadWrite, D = TzFile::shareDenyWrite;
    struct Case {
        unsigned first, second;
        bool secondOpens;
    } cases[] = {
        {RW | D, RW | D, false}, {RW | D, RW, false}, {RW | D, R, true},  {RW | D, R | D, false},
        {R | D, R | D, true},    {R | D, RW, false},  {RW, RW, true},     {RW, R | D, false},
        {RW, TzFile::modeCreate | D, false},
    };
    for (const Case& c : cases) {
        TzFile first, second;
        ASSERT_TRUE(first.Open(path, c.first)) << first.ErrorText();
        EXPECT_EQ(second.Open(path, c.second), c.secondOpens) << c.first << "/" << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(second.Error(), EBUSY);
        }
        first.Close();
        EXPECT_TRUE(second.Open(path, c.second)) << "after close: " << second.ErrorText();
    }
}

TEST_F(FileTest, RefusedCreateLeavesTheHeldFileIntact) {
    TzFile holder, other;
    ASSERT_TRUE(holder.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite));
    EXPECT_FALSE(other.Open(path, TzFile::modeCreate | TzFile::shareDenyWrite));
    EXPECT_EQ(TzReadFile(path), "old line\r\n");
    std::string bytes;
    ASSERT_TRUE(other.Open(path, TzFile::modeRead));
    ASSERT_TRUE(other.ReadAll(bytes));
    EXPECT_EQ(bytes, "old line\r\n");
}

TEST_F(FileTest, ShareLockHoldsAcrossProcesses) {
    TzFile holder;
    ASSERT_TRUE(holder.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite));
    pid_t pid = fork();
    if (pid == 0) {
        TzFile writer, reader;
        bool refused = !writer.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite);
        _exit(refused && reader.Open(path, TzFile::modeRead) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FileTest, UnlockingTheDataRangeKeepsTheShareLock) {
    // The store pattern: lock everything, write, unlock.
    TzFile a, b;
    ASSERT_TRUE(a.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite));
    ASSERT_TRUE(a.LockRange(0, 4294967295LL));
    ASSERT_TRUE(a.UnlockRange(0, 4294967295LL));
    EXPECT_FALSE(b.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite));

    EXPECT_FALSE(a.LockRange(-1, 5));
    EXPECT_EQ(a.Error(), EINVAL);
    EXPECT_FALSE(a.LockRange(10, 0));
    EXPECT_FALSE(a.LockRange(TzFile::kReservedOffset - 1, 2));
}

TEST_F(FileTest, ByteRangeLocksOfTwoWritersExcludeEachOther) {
    TzFile a, b;
    ASSERT_TRUE(a.Open(path, TzFile::modeReadWrite));
    ASSERT_TRUE(b.Open(path, TzFile::modeReadWrite));
    ASSERT_TRUE(a.LockRange(0, 100));
    EXPECT_FALSE(b.LockRange(50, 10, 2, 1));
    EXPECT_TRUE(b.Error() == EAGAIN || b.Error() == EACCES) << b.ErrorText();
    EXPECT_TRUE(b.LockRange(100, 10));
    EXPECT_TRUE(a.LockRange(0, 100));  // the holder may lock again
    ASSERT_TRUE(a.UnlockRange(0, 100));
    EXPECT_TRUE(b.LockRange(50, 10));
    a.Close();
    b.Close();
}

TEST_F(FileTest, ReadsWritesAndReportsErrors) {
    ASSERT_TRUE(tz::SetDriveMapping('D', dir));
    TzFile f;
    ASSERT_TRUE(f.Open("D:\\notes\\..\\TITLE.HTX", TzFile::modeReadWrite)) << f.ErrorText();
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Seek(0, TzFile::end), 10);
    ASSERT_TRUE(f.WriteAll("more\r\n"));
    ASSERT_TRUE(f.Truncate(14));
    std::string bytes;
    ASSERT_TRUE(f.ReadAll(bytes));
    EXPECT_EQ(bytes, "old line\r\nmore");
    EXPECT_EQ(f.Seek(4), 4);
    char buf[4];
    EXPECT_EQ(f.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "line");
    ASSERT_TRUE(f.Sync());

    TzFile missing;
    EXPECT_FALSE(missing.Open("D:\\none.htx", TzFile::modeRead));
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_EQ(missing.ErrorText(), "open '" + dir + "/none.htx': No such file or directory");
    EXPECT_FALSE(missing.Open("Q:\\none.htx", TzFile::modeRead));
    EXPECT_EQ(missing.ErrorText(), "open 'Q:\\none.htx': the drive is not mapped");
    EXPECT_FALSE(missing.WriteAll("x"));
    EXPECT_EQ(missing.Error(), EBADF);

    TzFile reader;
    ASSERT_TRUE(reader.Open(path, TzFile::modeRead));
    EXPECT_FALSE(reader.Rewrite("x"));
    EXPECT_FALSE(reader.WriteAll("x"));
    tz::SetDriveMapping('D', "");
}

// ReadAll gives the whole file from its start, whatever its size, the
// file's position, or a length that the file system does not know (a file
// under /proc says 0 and still holds bytes).
TEST_F(FileTest, ReadAllGivesTheWholeFileFromItsStart) {
    for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(65537), size_t(300001)}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i * 7 % 26);
        Put(path, bytes);
        TzFile f;
        ASSERT_TRUE(f.Open(path, TzFile::modeRead)) << f.ErrorText();
        f.Seek(0, TzFile::end);
        std::string read = "held before";
        ASSERT_TRUE(f.ReadAll(read)) << size;
        EXPECT_EQ(read, bytes) << size;
    }
    std::string expected;
    std::getline(std::ifstream("/proc/self/cmdline", std::ios::binary), expected, '\xFF');
    ASSERT_FALSE(expected.empty());
    TzFile proc;
    ASSERT_TRUE(proc.Open("/proc/self/cmdline", TzFile::modeRead)) << proc.ErrorText();
    std::string read;
    ASSERT_TRUE(proc.ReadAll(read));
    EXPECT_EQ(read, expected);
}

TEST_F(FileTest, ModeCreateMakesOrEmptiesTheFile) {
    TzFile f;
    ASSERT_TRUE(f.Open(path, TzFile::modeCreate | TzFile::shareDenyWrite));
    EXPECT_EQ(f.Size(), 0);
    ASSERT_TRUE(f.Open(dir + "/New.htx", TzFile::modeCreate));
    EXPECT_TRUE(fs::exists(dir + "/New.htx"));
}

TEST_F(FileTest, OpenMatchesNamesWrittenInAnotherCase) {
    TzFile f;
    ASSERT_TRUE(f.Open(dir + "/TITLE.HTX", TzFile::modeRead)) << f.ErrorText();
    EXPECT_EQ(f.NativePath(), path);
    EXPECT_EQ(f.Size(), 10);
    // Created over the existing file, not beside it under the name as written.
    ASSERT_TRUE(f.Open(dir + "/title.HTX", TzFile::modeCreate | TzFile::shareDenyWrite)) << f.ErrorText();
    EXPECT_EQ(f.NativePath(), path);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FileTest, OpenPutsBackTheJournalOfTheFileItOpens) {
    const std::string journal = tz::RewriteJournalPath(path);
    struct Case {
        std::string name;  // opened
        bool fileExists;
    } cases[] = {{path, true}, {dir + "/title.HTX", true}, {path, false}};
    for (const Case& c : cases) {
        Put(journal, "before\r\n");
        if (c.fileExists)
            Put(path, "half-wri");
        else
            fs::remove(path);
        TzFile f;
        ASSERT_TRUE(f.Open(c.name, TzFile::modeRead)) << c.name << ": " << f.ErrorText();
        std::string bytes;
        ASSERT_TRUE(f.ReadAll(bytes));
        EXPECT_EQ(bytes, "before\r\n") << c.name;
        EXPECT_TRUE(Leftovers().empty()) << c.name;
    }
}

TEST_F(FileTest, SaveFileAtomicReplacesWholeOrNotAtAll) {
    chmod(path.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(tz::SaveFileAtomic(path, "new\r\n", &error)) << error;
    EXPECT_EQ(TzReadFile(path), "new\r\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    {
        FileSizeLimit limit(100);
        EXPECT_FALSE(tz::SaveFileAtomic(path, std::string(1000, 'x'), &error));
    }
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(TzReadFile(path), "new\r\n");
    EXPECT_TRUE(Leftovers().empty());

    EXPECT_FALSE(tz::SaveFileAtomic(dir + "/no/such/folder/x", "x", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(FileTest, RewriteKeepsTheLockedInodeAndTheOldBytesOnFailure) {
    TzFile f;
    ASSERT_TRUE(f.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite));
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(f.Rewrite("first\r\nsecond\r\n")) << f.ErrorText();
    EXPECT_EQ(TzReadFile(path), "first\r\nsecond\r\n");
    EXPECT_EQ(f.Seek(0, TzFile::current), 15);
    ASSERT_TRUE(f.Rewrite("short"));
    EXPECT_EQ(TzReadFile(path), "short");
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    {
        FileSizeLimit limit(100);
        EXPECT_FALSE(f.Rewrite(std::string(1000, 'x')));
    }
    EXPECT_EQ(f.Error(), EFBIG);
    EXPECT_EQ(TzReadFile(path), "short");
    EXPECT_TRUE(Leftovers().empty());
    TzFile other;
    EXPECT_FALSE(other.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite));
}

TEST_F(FileTest, RewriteCutShortByDeathIsRecoveredAtTheNextOpen) {
    const std::string old = TzReadFile(path);
    pid_t pid = fork();
    if (pid == 0) {
        // Dies of SIGXFSZ in the middle of writing the new bytes.
        TzFile f;
        if (!f.Open(path, TzFile::modeReadWrite | TzFile::shareDenyWrite)) _exit(1);
        rlimit lim{100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        f.Rewrite(std::string(1000, 'n'));
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_TRUE(fs::exists(tz::RewriteJournalPath(path)));
    EXPECT_EQ(TzReadFile(path), std::string(100, 'n'));

    TzFile f;
    ASSERT_TRUE(f.Open(path, TzFile::modeRead)) << f.ErrorText();
    std::string bytes;
    ASSERT_TRUE(f.ReadAll(bytes));
    EXPECT_EQ(bytes, old);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FileTest, RecoveryLeavesTheJournalOfARunningRewrite) {
    const std::string journal = tz::RewriteJournalPath(path);
    Put(journal, "before\r\n");
    Put(path, "half-wri");
    int fd = open(journal.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
    EXPECT_EQ(tz::RecoverRewrite(path), tz::TzRecovery::nothing);
    EXPECT_EQ(TzReadFile(path), "half-wri");
    TzFile f;
    ASSERT_TRUE(f.Open(path, TzFile::modeReadWrite));
    EXPECT_FALSE(f.Rewrite("mine"));
    EXPECT_EQ(f.Error(), EBUSY);
    close(fd);
    EXPECT_EQ(tz::RecoverRewrite(path), tz::TzRecovery::restored);
    EXPECT_EQ(TzReadFile(path), "before\r\n");
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(tz::RecoverRewrite(path), tz::TzRecovery::nothing);
}

namespace {

// Makes a file whose last change lies an hour back: before any process of
// the test started.
void PutOld(const std::string& path, const std::string& bytes) {
    Put(path, bytes);
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Saves path once in a process forked now, that is, a process that started
// after every file the caller made; true when the save succeeded.
bool SaveInNewProcess(const std::string& path, const std::string& bytes) {
    pid_t pid = fork();
    if (pid == 0) _exit(tz::SaveFileAtomic(path, bytes) ? 0 : 1);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST_F(FileTest, SavesSweepOnlyTheFilesOwnStaleLeftovers) {
    // Title.htx is the file saved.
    const std::vector<std::string> swept = {".Title.htx.tmpAb12Z9", ".Title.htx.tzjournal.tmpQQQQQQ"};
    const std::vector<std::string> kept = {
        ".Other.htx.tmpAb12Z9",             // another file's
        ".Title.htx.tmpAb12Z",              // not a name mkostemp makes
        ".Title.htx.tmpAb12Z9x",            //
        ".Title.htx.tmp-b12Z9",             //
        "Title.htx.tmpAb12Z9",              //
        ".Title.htx.tzjournal.tmpAb12Z",    //
        ".Title.htx.tmpLocked",             // held by a running save
        ".Title.htx.tmpNewOne",             // newer than the process
        ".Title.htx.tmpFolder",             // not a regular file
    };
    enum Save { atomic, rewrite };
    const std::string top = dir;
    for (Save save : {atomic, rewrite}) {
        // A folder of its own for each kind of save: a folder's leftovers are
        // listed at its first save in the process.
        dir = top + (save == atomic ? "/atomic" : "/rewrite");
        path = dir + "/Title.htx";
        fs::create_directory(dir);
        Put(path, "old line\r\n");
        for (const std::string& name : swept) PutOld(dir + "/" + name, "stale");
        for (const std::string& name : kept) PutOld(dir + "/" + name, "keep");
        Put(dir + "/.Title.htx.tmpNewOne", "mine");
        fs::remove_all(dir + "/.Title.htx.tmpFolder");
        fs::create_directory(dir + "/.Title.htx.tmpFolder");
        PutOld(dir + "/.Title.htx.tmpFolder/x", "keep");
        // An open file description of its own: to the sweep it is the lock
        // of a save in another process.
        int held = open((dir + "/.Title.htx.tmpLocked").c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);

        if (save == atomic) {
            std::string error;
            ASSERT_TRUE(tz::SaveFileAtomic(path, "saved", &error)) << error;
        } else {
            TzFile f;
            ASSERT_TRUE(f.Open(path, TzFile::modeReadWrite));
            ASSERT_TRUE(f.Rewrite("saved")) << f.ErrorText();
        }
        close(held);
        EXPECT_EQ(TzReadFile(path), "saved");
        std::vector<std::string> left = Leftovers();
        std::sort(left.begin(), left.end());
        std::vector<std::string> want = kept;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(left, want) << "save " << save;
    }
    dir = top;
}

// The first save into a folder lists it; later saves of other files sweep
// the leftovers that listing found for them without listing the folder
// again, and a leftover held by a running save is swept once it is free.
TEST_F(FileTest, LeftoversListedAtTheFirstSaveAreSweptByTheirOwnFilesSaves) {
    const std::string other = dir + "/Other.htx";
    PutOld(dir + "/.Other.htx.tmpAAAAAA", "stale");
    PutOld(dir + "/.Title.htx.tmpBBBBBB", "stale");
    int held = open((dir + "/.Title.htx.tmpBBBBBB").c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);
    std::string error;
    ASSERT_TRUE(tz::SaveFileAtomic(path, "one", &error)) << error;  // lists the folder
    EXPECT_TRUE(fs::exists(dir + "/.Title.htx.tmpBBBBBB")) << "held by a running save";
    EXPECT_TRUE(fs::exists(dir + "/.Other.htx.tmpAAAAAA")) << "another file's";
    // Planted after the listing: the folder is not listed again for it.
    PutOld(dir + "/.Other.htx.tmpCCCCCC", "stale");
    ASSERT_TRUE(tz::SaveFileAtomic(other, "two", &error)) << error;
    EXPECT_FALSE(fs::exists(dir + "/.Other.htx.tmpAAAAAA"));
    EXPECT_TRUE(fs::exists(dir + "/.Other.htx.tmpCCCCCC"));
    close(held);
    ASSERT_TRUE(tz::SaveFileAtomic(path, "three", &error)) << error;
    EXPECT_FALSE(fs::exists(dir + "/.Title.htx.tmpBBBBBB"));
    EXPECT_EQ(TzReadFile(path), "three");
}

TEST_F(FileTest, SavePutsBackADeadRewritesJournalBeforeItSweeps) {
    const std::string journal = tz::RewriteJournalPath(path);
    PutOld(journal, "before\r\n");
    PutOld(dir + "/.Title.htx.tzjournal.tmpAAAAAA", "before\r\n");
    Put(path, "half-wri");
    std::string error;
    ASSERT_TRUE(tz::SaveFileAtomic(path, "new\r\n", &error)) << error;
    EXPECT_TRUE(Leftovers().empty());
    TzFile f;  // an open would put the journal back over the save
    ASSERT_TRUE(f.Open(path, TzFile::modeRead));
    std::string bytes;
    ASSERT_TRUE(f.ReadAll(bytes));
    EXPECT_EQ(bytes, "new\r\n");

    // A journal that cannot be applied would undo the save later: refused.
    f.Close();
    fs::create_directory(journal);
    EXPECT_FALSE(tz::SaveFileAtomic(path, "newer", &error));
    EXPECT_EQ(TzReadFile(path), "new\r\n");
}

TEST_F(FileTest, SavesKilledAtRandomLeaveNothingAfterTheNextSave) {
    // Big enough that a kill often lands inside a save.
    const std::string versions[] = {std::string(1 << 20, 'a'), std::string(1 << 19, 'b')};
    std::srand(unsigned(getpid()));
    for (int round = 0; round < 30; ++round) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0;; ++i) {
                const std::string& bytes = versions[i % 2];
                if (i % 3 == 0) {
                    TzFile f;
                    if (f.Open(path, TzFile::modeReadWrite)) f.Rewrite(bytes);
                } else {
                    tz::SaveFileAtomic(path, bytes);
                }
            }
        }
        usleep(useconds_t(std::rand() % 20000));
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    }
    {
        TzFile f;
        ASSERT_TRUE(f.Open(path, TzFile::modeRead));
        std::string bytes;
        ASSERT_TRUE(f.ReadAll(bytes));
        EXPECT_TRUE(bytes == "old line\r\n" || bytes == versions[0] || bytes == versions[1]);
    }
    // The next process's start must lie past the clock tick of the last
    // leftover (process start times count in ticks).
    usleep(50000);
    ASSERT_TRUE(SaveInNewProcess(path, "last"));
    EXPECT_EQ(TzReadFile(path), "last");
    EXPECT_TRUE(Leftovers().empty());
}
