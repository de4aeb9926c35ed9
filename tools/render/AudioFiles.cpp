#include "AudioFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <tuple>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
 // The program declares UTF-8 its code page (its manifest), so the C library's calls take the
 // UTF-8 paths as they are. Windows has no symbolic links to follow here and no permission bits
 // to keep, a rename replaces its target only when asked to, and a console's Ctrl+C, Ctrl+Break
 // or closing reaches the program as a call on a thread of its own instead of a signal.
 #include <io.h>
 #include <windows.h>
#endif

namespace render
{
namespace
{
    // The unfinished output, for the signal handler (which may only touch plain memory).
    char pendingPath[4096];
    volatile std::sig_atomic_t pending = 0;

    // A path too long to hold whole is not armed: a cut one could name another file.
    void arm (const std::string& path)
    {
        pending = 0;
        if (path.size() >= sizeof (pendingPath))
            return;
        std::memcpy (pendingPath, path.data(), path.size());
        pendingPath[path.size()] = '\0';
        pending = 1;
    }

   #ifdef _WIN32
    // Held while the temporary file is made and named for the handler below, which runs on a
    // thread of its own while the render goes on: it must not come between the two.
    SRWLOCK pendingLock = SRWLOCK_INIT;

    // The temporary file is open for writing, and opened so that it can be deleted all the same:
    // it is marked for deletion and goes when the process ends, which follows at once, with the
    // code Windows' own handling of Ctrl+C gives (0xC000013A, STATUS_CONTROL_C_EXIT), the
    // equivalent of dying of the signal. Ending the process outright runs nothing of the
    // program's own (the main thread may hold a lock of the C library's), as the signal would.
    BOOL WINAPI onConsoleEvent (DWORD event)
    {
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT
            && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
            return FALSE;
        AcquireSRWLockExclusive (&pendingLock);
        if (pending != 0)
            DeleteFileA (pendingPath);
        TerminateProcess (GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
        return TRUE;
    }
   #else
    void onSignal (int signal)
    {
        if (pending != 0)
            ::unlink (pendingPath);
        std::signal (signal, SIG_DFL);
        std::raise (signal);   // delivered when the handler returns
    }
   #endif

    juce::String lastError() { return juce::String (std::strerror (errno)); }

   #ifdef _WIN32
    juce::String lastWindowsError()
    {
        char text[512] {};
        FormatMessageA (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text, sizeof text, nullptr);
        return juce::String (text).trim().trimCharactersAtEnd (".");
    }

    // A name Windows gives to a device rather than to a file: a reserved name in any folder and
    // with any extension (NUL, NUL.wav, COM1.wav, con.aiff), or one in the device namespace
    // (\\.\pipe\NAME, \\.\COM1; a drive there, \\.\C:\..., is an ordinary path). Known by its name
    // alone: opening a named pipe to look would connect to it.
    bool namesADevice (const std::string& path)
    {
        const auto isSlash = [] (char c) { return c == '/' || c == '\\'; };
        if (path.size() >= 4 && isSlash (path[0]) && isSlash (path[1]) && (path[2] == '.' || path[2] == '?') && isSlash (path[3]))
        {
            const auto rest = path.substr (4);
            const bool drive = rest.size() >= 2 && std::isalpha ((unsigned char) rest[0]) && rest[1] == ':'
                               && (rest.size() == 2 || isSlash (rest[2]));
            if (! drive)
                return true;
        }

        const auto last = path.find_last_of ("/\\:");
        const auto base = juce::String (last == std::string::npos ? path : path.substr (last + 1))
                        .upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
        for (const char* reserved : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
            if (base == reserved)
                return true;
        return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")) && base[3] >= '1' && base[3] <= '9';
    }

    // mkstemp's file, made so that it can be deleted while it is open (by the console handler
    // above). The C library's own opens a file that cannot. GetLastError() says why it failed.
    int makeTemporaryFile (std::string& pattern)
    {
        const auto stem = pattern.size() - 6;
        auto seed = (unsigned long long) GetCurrentProcessId() << 32 ^ (unsigned long long) GetTickCount64();
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            LARGE_INTEGER now {};
            QueryPerformanceCounter (&now);
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL + (unsigned long long) now.QuadPart;
            for (size_t i = 0; i < 6; ++i)
                pattern[stem + i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> (6 * i + 20)) % 36];

            const auto handle = CreateFileA (pattern.c_str(), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
            {
                if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                    continue;
                return -1;
            }
            const int descriptor = _open_osfhandle ((intptr_t) handle, _O_RDWR | _O_BINARY);
            if (descriptor < 0)
            {
                CloseHandle (handle);
                DeleteFileA (pattern.c_str());
            }
            return descriptor;
        }
        SetLastError (ERROR_FILE_EXISTS);
        return -1;
    }
   #endif

    // What tells two names of one file from two files: the device (volume) and the file's number
    // on it; nothing when the file cannot be found.
    std::optional<std::pair<unsigned long long, unsigned long long>> identityOf (const std::string& path)
    {
       #ifdef _WIN32
        const auto handle = CreateFileA (path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return std::nullopt;
        BY_HANDLE_FILE_INFORMATION info {};
        const bool known = GetFileInformationByHandle (handle, &info) != 0;
        CloseHandle (handle);
        if (! known)
            return std::nullopt;
        return std::pair { (unsigned long long) info.dwVolumeSerialNumber,
                           ((unsigned long long) info.nFileIndexHigh << 32) | info.nFileIndexLow };
       #else
        struct stat info {};
        if (::stat (path.c_str(), &info) != 0)
            return std::nullopt;
        return std::pair { (unsigned long long) info.st_dev, (unsigned long long) info.st_ino };
       #endif
    }

    // A WAV is written here, not by libsndfile, whose float WAV header (a format chunk without
    // the size of its extension) makes readers such as sox warn. This is the form the format's
    // definition asks of every format but integer PCM: an 18-byte format chunk with an empty
    // extension, and a fact chunk with the length in frames. The length is known before the first
    // sample, so a WAV can stream to a pipe.
    constexpr int wavFormat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    constexpr juce::int64 wavHeaderBytes = 58;
    constexpr juce::int64 maxWavFrames = (0xffffffffLL - wavHeaderBytes) / 8;

    void appendLittleEndian (std::vector<char>& bytes, juce::uint32 value, int size = 4)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back ((char) ((value >> (8 * i)) & 0xff));
    }

    void appendFloat (std::vector<char>& bytes, float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof bits);
        appendLittleEndian (bytes, bits);
    }

    std::vector<char> wavHeader (int rate, juce::int64 frames)
    {
        const auto dataBytes = (juce::uint32) (frames * 8);
        std::vector<char> h;
        auto tag = [&h] (const char* name) { h.insert (h.end(), name, name + 4); };
        tag ("RIFF");
        appendLittleEndian (h, (juce::uint32) (wavHeaderBytes - 8) + dataBytes);
        tag ("WAVE");
        tag ("fmt ");
        appendLittleEndian (h, 18u);
        appendLittleEndian (h, 3, 2);                          // IEEE float
        appendLittleEndian (h, 2, 2);                          // channels
        appendLittleEndian (h, (juce::uint32) rate);
        appendLittleEndian (h, (juce::uint32) rate * 8);       // bytes per second
        appendLittleEndian (h, 8, 2);                          // bytes per frame
        appendLittleEndian (h, 32, 2);                         // bits per sample
        appendLittleEndian (h, 0, 2);                          // size of the extension
        tag ("fact");
        appendLittleEndian (h, 4u);
        appendLittleEndian (h, (juce::uint32) frames);
        tag ("data");
        appendLittleEndian (h, dataBytes);
        return h;
    }

    // libsndfile notes "data : N (should be M)" (or "SSND" in an AIFF) where a header promises
    // more audio than the file holds, and reads what there is. A length near 2^31 is what
    // streaming writers put when they cannot know the length: no promise, so not cut short.
    bool promisesMoreThanItHolds (SNDFILE* file)
    {
        std::vector<char> log (1 << 16, '\0');
        sf_command (file, SFC_GET_LOG_INFO, log.data(), (int) log.size() - 1);

        for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (log.data())))
        {
            const auto text = line.trim();
            if (! (text.startsWith ("data") || text.startsWith ("SSND")) || ! text.contains ("(should be"))
                continue;
            const auto promised = text.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            if (promised < 0x7ffff000)
                return true;
        }
        return false;
    }

   #ifdef _WIN32
    constexpr const char* separators = "/\\:";   // a drive's "C:" ends a folder too
   #else
    constexpr const char* separators = "/";
   #endif

    std::string folderOf (const std::string& path)
    {
        const auto slash = path.find_last_of (separators);
        if (slash == std::string::npos)
            return ".";
        if (path[slash] == ':')
            return path.substr (0, slash + 1) + ".";   // the drive's current folder
        return slash == 0 ? path.substr (0, 1) : path.substr (0, slash);
    }

    std::string nameOf (const std::string& path)
    {
        const auto slash = path.find_last_of (separators);
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    // The path a chain of symbolic links ends at (which may not exist yet), or nothing for a loop.
    std::optional<std::string> followLinks (std::string path)
    {
       #ifdef _WIN32
        return path;
       #else
        for (int hops = 0; hops < 40; ++hops)
        {
            struct stat info {};
            if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
                return path;

            std::vector<char> link (4096);
            const auto length = ::readlink (path.c_str(), link.data(), link.size());
            if (length < 0 || (size_t) length >= link.size())
                return path;
            std::string next (link.data(), (size_t) length);
            path = next.front() == '/' ? next : folderOf (path) + "/" + next;
        }
        return std::nullopt;
       #endif
    }

    // libsndfile's format for an output's extension, or 0.
    int formatFor (const juce::String& path)
    {
        const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();
        if (extension == ".wav" || extension == ".wave")
            return wavFormat;
        if (extension == ".aif" || extension == ".aiff" || extension == ".aifc")
            return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
        if (extension == ".flac")
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
        return 0;
    }

    bool writeAll (int descriptor, const char* data, size_t size)
    {
        while (size > 0)
        {
           #ifdef _WIN32
            const auto written = ::_write (descriptor, data, (unsigned int) std::min<size_t> (size, 1u << 30));
           #else
            const auto written = ::write (descriptor, data, size);
           #endif
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            size -= (size_t) written;
        }
        return true;
    }
}

void removeTemporaryFilesOnSignals()
{
   #ifdef _WIN32
    SetConsoleCtrlHandler (onConsoleEvent, TRUE);
   #else
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signal, onSignal);
   #endif
}

// ---------------------------------------------------------------------------------------------
InputFile::~InputFile()
{
    if (file != nullptr)
        sf_close (file);
}

std::optional<juce::String> InputFile::open (const juce::String& path)
{
    name = path;
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return "cannot find " + path;
    if (S_ISDIR (info.st_mode))
        return "cannot read " + path + ": it is a folder";
    if (const auto identity = identityOf (path.toStdString()))
        std::tie (device, inode) = *identity;
   #ifdef _WIN32
    // A file another program holds open letting no one read it: said as Windows says it
    // (libsndfile would call it no supported audio file, over two lines).
    const auto readable = CreateFileA (path.toRawUTF8(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (readable == INVALID_HANDLE_VALUE)
        return "cannot read " + path + " (" + lastWindowsError() + ")";
    CloseHandle (readable);
   #endif

    SF_INFO format {};
    file = sf_open (path.toRawUTF8(), SFM_READ, &format);
    if (file == nullptr)
        return "cannot read " + path + ": not a supported audio file (" + sf_strerror (nullptr) + ")";
    if (promisesMoreThanItHolds (file))
        return "cannot read " + path + ": the file is cut short (its header promises more audio than it holds)";

    numChannels = format.channels;
    rate = (double) format.samplerate;
    frames = (juce::int64) format.frames;

    if (numChannels < 1 || numChannels > 2)
        return path + " has " + juce::String (numChannels) + " channels; only mono and stereo are supported";
    if (! (rate > 0.0))
        return path + " has no valid sample rate";
    return std::nullopt;
}

bool InputFile::isSameFileAs (const std::string& path) const
{
    const auto identity = identityOf (path);
    return identity && identity->first == device && identity->second == inode;
}

std::optional<juce::String> InputFile::read (juce::AudioBuffer<float>& buffer, int n)
{
    const auto wanted = std::min<juce::int64> (n, frames - framesRead);
    if (wanted <= 0)
        return std::nullopt;

    interleaved.resize ((size_t) (wanted * numChannels));
    const auto got = (juce::int64) sf_readf_float (file, interleaved.data(), (sf_count_t) wanted);
    if (got != wanted || sf_error (file) != SF_ERR_NO_ERROR)
    {
        const juce::String reason = sf_error (file) != SF_ERR_NO_ERROR ? juce::String (" (") + sf_strerror (file) + ")" : juce::String();
        return "cannot read " + name + ": the audio stops or cannot be decoded after "
               + juce::String (framesRead + std::max<juce::int64> (got, 0)) + " of " + juce::String (frames) + " frames" + reason;
    }

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < (int) wanted; ++i)
    {
        left[i] = interleaved[(size_t) (i * numChannels)];
        right[i] = interleaved[(size_t) (i * numChannels + numChannels - 1)];
    }
    framesRead += wanted;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::discard()
{
    if (file != nullptr)
        sf_close (file);
    file = nullptr;
    if (descriptor > STDOUT_FILENO)
        ::close (descriptor);
    descriptor = -1;
    if (! temporary.empty())
    {
        pending = 0;
        ::unlink (temporary.c_str());
        temporary.clear();
    }
}

std::optional<juce::String> OutputFile::open (const juce::String& path, const InputFile& input,
                                              double sampleRate, juce::int64 totalFrames)
{
    name = path;
    const bool toStandardOutput = path == "-";
    struct stat info {};
    bool exists = false;
    if (! toStandardOutput)
    {
        const auto followed = followLinks (path.toStdString());
        if (! followed)
            return "cannot write " + path + ": too many symbolic links";
        target = *followed;

       #ifdef _WIN32
        if (namesADevice (target))
            return "cannot write " + path + ": not a regular file (use - for standard output)";
       #endif
        exists = ::stat (target.c_str(), &info) == 0;
        if (exists && ! S_ISREG (info.st_mode))
            return "cannot write " + path + ": not a regular file (use - for standard output)";
        if (exists && input.isSameFileAs (target))
            return "cannot write " + path + ": it is the input file";
       #ifdef _WIN32
        // A read-only file is kept as it is, as Windows' own programs keep it.
        if (exists && (GetFileAttributesA (target.c_str()) & FILE_ATTRIBUTE_READONLY) != 0)
            return "cannot write " + path + ": the file is read-only";
       #endif
    }

    // The file written names the format (a link named .wav may point to a .flac).
    const auto written = toStandardOutput ? juce::String ("-.wav") : juce::String::fromUTF8 (target.c_str());
    const int format = formatFor (written);
    if (format == 0)
        return "cannot write " + path + ": unknown format " + juce::File::createFileWithoutCheckingPath (written).getFileExtension().quoted()
               + " (use .wav, .aiff or .flac, or - for a WAV on standard output)";
    if (format == wavFormat && totalFrames > maxWavFrames)
        return "cannot write " + path + ": too long for a WAV (4 GiB at most; use .flac)";

    if (toStandardOutput)
    {
        descriptor = STDOUT_FILENO;
       #ifdef _WIN32
        _setmode (descriptor, _O_BINARY);   // bytes as they are, no line ends made of them
       #endif
    }
    else
    {
        struct stat folder {};
        if (! exists && (::stat (folderOf (target).c_str(), &folder) != 0 || ! S_ISDIR (folder.st_mode)))
            return "cannot write " + path + ": no such folder";
       #ifndef _WIN32
        if (exists)
            mode = (unsigned int) (info.st_mode & 07777);
        else
        {
            const auto mask = ::umask (0);
            ::umask (mask);
            mode = 0666u & ~(unsigned int) mask;
        }

        // Signals wait until the handler knows the temporary file's name.
        sigset_t all, before;
        sigfillset (&all);
        ::sigprocmask (SIG_BLOCK, &all, &before);
       #endif
        std::string pattern = folderOf (target) + "/." + nameOf (target) + ".XXXXXX";
       #ifdef _WIN32
        AcquireSRWLockExclusive (&pendingLock);
        descriptor = makeTemporaryFile (pattern);
        const auto reason = lastWindowsError();
       #else
        descriptor = ::mkstemp (pattern.data());
        const auto reason = lastError();
       #endif
        if (descriptor >= 0)
        {
            temporary = pattern;
            arm (temporary);
        }
       #ifdef _WIN32
        ReleaseSRWLockExclusive (&pendingLock);
       #else
        ::sigprocmask (SIG_SETMASK, &before, nullptr);
       #endif
        if (descriptor < 0)
            return "cannot write " + path + " (" + reason + ")";
    }

    if (format == wavFormat)
    {
        bytes = wavHeader ((int) sampleRate, totalFrames);
        return std::nullopt;
    }

    SF_INFO layout {};
    layout.samplerate = (int) sampleRate;
    layout.channels = 2;
    layout.format = format;
    file = sf_open_fd (descriptor, SFM_WRITE, &layout, SF_FALSE);
    if (file == nullptr)
    {
        const juce::String reason = sf_strerror (nullptr);
        discard();
        return "cannot write " + path + " (" + reason + ")";
    }
    sf_command (file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);   // it holds the time of day: renders would differ
    sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);          // FLAC's integers clip instead of wrapping
    return std::nullopt;
}

std::optional<juce::String> OutputFile::flush()
{
    const bool ok = writeAll (descriptor, bytes.data(), bytes.size());
    bytes.clear();
    if (ok)
        return std::nullopt;
    const auto reason = lastError();
    discard();
    return "cannot write " + (name == "-" ? juce::String ("to standard output") : name) + " (" + reason + ")";
}

std::optional<juce::String> OutputFile::write (const juce::AudioBuffer<float>& buffer, int n)
{
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);

    if (file == nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            appendFloat (bytes, left[i]);
            appendFloat (bytes, right[i]);
        }
        return bytes.size() >= (1u << 16) ? flush() : std::nullopt;
    }

    interleaved.resize ((size_t) n * 2);
    for (int i = 0; i < n; ++i)
    {
        interleaved[(size_t) (2 * i)] = left[i];
        interleaved[(size_t) (2 * i + 1)] = right[i];
    }
    if (sf_writef_float (file, interleaved.data(), n) != n)
    {
        const juce::String reason = sf_strerror (file);
        discard();
        return "cannot write " + name + " (" + reason + ")";
    }
    return std::nullopt;
}

std::optional<juce::String> OutputFile::commit()
{
    if (file != nullptr)
    {
        const int closed = sf_close (file);   // writes the header's final lengths
        file = nullptr;
        if (closed != SF_ERR_NO_ERROR)
        {
            const juce::String reason = sf_error_number (closed);
            discard();
            return "cannot write " + name + " (" + reason + ")";
        }
    }
    else if (auto error = flush())
        return error;

    if (descriptor == STDOUT_FILENO)
    {
        descriptor = -1;
        return std::nullopt;
    }

   #ifdef _WIN32
    bool ok = ::_commit (descriptor) == 0;
   #else
    bool ok = ::fchmod (descriptor, (mode_t) mode) == 0 && ::fsync (descriptor) == 0;
   #endif
    auto reason = lastError();
    if (::close (descriptor) != 0 && ok)
    {
        ok = false;
        reason = lastError();
    }
    descriptor = -1;
   #ifdef _WIN32
    if (ok && MoveFileExA (temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
    {
        ok = false;
        reason = lastWindowsError();
    }
   #else
    if (ok && ::rename (temporary.c_str(), target.c_str()) != 0)
    {
        ok = false;
        reason = lastError();
    }
   #endif
    if (! ok)
    {
        discard();
        return "cannot write " + name + " (" + reason + ")";
    }
    pending = 0;
    temporary.clear();
    return std::nullopt;
}
}
