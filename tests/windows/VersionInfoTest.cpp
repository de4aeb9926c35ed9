// Every Windows file the build ships or makes for a user (the plug-ins, the app, the tools, the
// installer) carries its version information, read back as Explorer and installers read it,
// through Windows' own version.dll: the project's version in numbers and in words, the product,
// the company, the copyright, what the file is and its own name, in US English.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    // One shipped file: where the build left it, what it says it is, the name it was made with,
    // and whether it is a DLL (the plug-ins) or a program. The build's own files label their
    // strings UTF-16 (code page 1200); NSIS labels the installer's with English's ANSI code page
    // (1252), as it does for every installer (the strings themselves are UTF-16 all the same).
    struct Shipped
    {
        const char* path;
        const char* description;
        const char* fileName;
        bool dll;
        WORD codePage = 1200;
    };
    const Shipped shipped[] = {
        { HALVORINE_VST3_PATH, "Halvorine VST3 plug-in", "Halvorine.vst3", true },
        { HALVORINE_CLAP_PATH, "Halvorine CLAP plug-in", "Halvorine.clap", true },
        { HALVORINE_APP_PATH, "Halvorine Standalone app", "Halvorine.exe", false },
        { HALVORINE_RENDER_PATH, "Halvorine offline renderer", "halvorine-render.exe", false },
        { HALVORINE_SNAPSHOT_PATH, "Halvorine editor snapshot", "halvorine-snapshot.exe", false },
        { HALVORINE_STATE_PATH, "Halvorine saved-state reader", "halvorine-state.exe", false },
        { HALVORINE_COMPARE_PATH, "Halvorine render comparison", "halvorine-compare.exe", false },
        { HALVORINE_SETUP_PATH, "Halvorine setup", "halvorine-" HALVORINE_VERSION "-windows-x86_64-setup.exe", false, 1252 },
    };

    // A failure names the file by its name.
    void PrintTo (const Shipped& file, std::ostream* out) { *out << file.fileName; }

    std::wstring wide (const std::string& text)
    {
        std::wstring result (text.size(), L'\0');
        const int n = MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), result.data(), (int) result.size());
        result.resize ((size_t) n);
        return result;
    }

    // The four numbers of a version "a.b.c[.d]", those left out 0.
    std::vector<WORD> versionNumbers (const std::string& version)
    {
        std::vector<WORD> numbers;
        size_t start = 0;
        while (start <= version.size() && numbers.size() < 4)
        {
            const size_t end = std::min (version.find ('.', start), version.size());
            numbers.push_back ((WORD) std::stoul (version.substr (start, end - start)));
            start = end + 1;
        }
        numbers.resize (4, 0);
        return numbers;
    }

    // A file's version information, as version.dll hands it out; none when the file has none.
    class VersionInfo
    {
    public:
        static std::optional<VersionInfo> read (const std::wstring& path)
        {
            DWORD ignored = 0;
            const DWORD size = GetFileVersionInfoSizeW (path.c_str(), &ignored);
            if (size == 0)
                return std::nullopt;
            VersionInfo info;
            info.block.resize (size);
            if (! GetFileVersionInfoW (path.c_str(), 0, size, info.block.data()))
                return std::nullopt;
            return info;
        }

        const VS_FIXEDFILEINFO* fixed() const
        {
            return static_cast<const VS_FIXEDFILEINFO*> (query (L"\\"));
        }

        // The (language, code page) pairs its strings are given in.
        std::vector<std::pair<WORD, WORD>> translations() const
        {
            std::vector<std::pair<WORD, WORD>> result;
            UINT length = 0;
            const void* value = query (L"\\VarFileInfo\\Translation", &length);
            for (UINT i = 0; value != nullptr && i + 1 < length / sizeof (WORD); i += 2)
                result.emplace_back (static_cast<const WORD*> (value)[i], static_cast<const WORD*> (value)[i + 1]);
            return result;
        }

        // One string of the strings in US English labelled with the code page given; none when
        // it is not there.
        std::optional<std::wstring> string (WORD codePage, const std::wstring& name) const
        {
            wchar_t strings[64];
            swprintf (strings, 64, L"\\StringFileInfo\\%04X%04X\\", 0x0409u, (unsigned) codePage);
            if (const void* value = query (strings + name))
                return std::wstring (static_cast<const wchar_t*> (value));
            return std::nullopt;
        }

    private:
        std::vector<BYTE> block;

        const void* query (const std::wstring& what, UINT* length = nullptr) const
        {
            void* value = nullptr;
            UINT size = 0;
            if (! VerQueryValueW (block.data(), what.c_str(), &value, &size) || size == 0)
                return nullptr;
            if (length != nullptr)
                *length = size;
            return value;
        }
    };

    class ShippedFile : public ::testing::TestWithParam<Shipped> {};
}

TEST_P (ShippedFile, CarriesTheProjectsVersionInformation)
{
    const Shipped& file = GetParam();
    const auto info = VersionInfo::read (wide (file.path));
    ASSERT_TRUE (info.has_value()) << file.path << " has no version information";

    // The numbers, of the file and of the product alike.
    const VS_FIXEDFILEINFO* fixed = info->fixed();
    ASSERT_NE (fixed, nullptr);
    EXPECT_EQ (fixed->dwSignature, 0xFEEF04BDu);
    const std::vector<WORD> v = versionNumbers (HALVORINE_VERSION);
    const DWORD high = (DWORD) v[0] << 16 | v[1], low = (DWORD) v[2] << 16 | v[3];
    EXPECT_EQ (fixed->dwFileVersionMS, high);
    EXPECT_EQ (fixed->dwFileVersionLS, low);
    EXPECT_EQ (fixed->dwProductVersionMS, high);
    EXPECT_EQ (fixed->dwProductVersionLS, low);
    EXPECT_EQ (fixed->dwFileType, file.dll ? (DWORD) VFT_DLL : (DWORD) VFT_APP);

    // The words, in US English alone.
    EXPECT_EQ (info->translations(), (std::vector<std::pair<WORD, WORD>> { { 0x0409, file.codePage } }));
    const std::string fileName = file.fileName;
    const std::pair<const char*, std::string> strings[] = {
        { "ProductName", "Halvorine" },
        { "ProductVersion", HALVORINE_VERSION },
        { "FileVersion", HALVORINE_VERSION },
        { "CompanyName", HALVORINE_COMPANY },
        { "LegalCopyright", HALVORINE_COPYRIGHT },
        { "FileDescription", file.description },
        { "OriginalFilename", fileName },
        { "InternalName", fileName.substr (0, fileName.rfind ('.')) },
    };
    for (const auto& [name, expected] : strings)
        EXPECT_EQ (info->string (file.codePage, wide (name)), std::optional<std::wstring> (wide (expected))) << "the " << name;
}

INSTANTIATE_TEST_SUITE_P (Built, ShippedFile, ::testing::ValuesIn (shipped),
    [] (const ::testing::TestParamInfo<Shipped>& row)
    {
        std::string name;
        for (const char* c = row.param.fileName; *c != '\0'; ++c)
            name += std::isalnum ((unsigned char) *c) ? *c : '_';
        return name;
    });

// The reader sees a file without version information as such: this test program has none.
TEST (VersionInfo, IsMissingFromAFileWithout)
{
    wchar_t self[MAX_PATH];
    ASSERT_NE (GetModuleFileNameW (nullptr, self, MAX_PATH), 0u);
    EXPECT_FALSE (VersionInfo::read (self).has_value());
}
