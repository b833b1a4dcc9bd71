// Installing the program: CPack's Debian package from this build, unpacked into a
// throw-away root with `dpkg -x` (never into the system), its files, its desktop entry and
// metadata checked by the desktop's own validators, its dependencies, and the installed
// executable run from there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::TempDir;

// Builds the Debian package once for the whole suite, unpacks it into a temporary root and lets
// each test inspect the result. The suite set-up fills the shared work folder, package path and
// root in that order, and the tests only read them. One test checks the installed files and
// metadata, one the declared dependencies, and one runs the unpacked executable.
class DebianPackage : public ::testing::Test {
protected:
    static inline TempDir* work = nullptr;
    static inline fs::path deb;
    static inline fs::path root;

    static void SetUpTestSuite() {
        work = new TempDir();
        // The CPack configuration is expected beside the executable under test, so the package
        // comes from the same build.
        const fs::path build = fs::path(testing_support::zarvo_executable()).parent_path();
        auto packed = run_program({"/usr/bin/cpack", "-G", "DEB", "--config", (build / "CPackConfig.cmake").string(), "-B",
                                   (work->path() / "out").string()});
        ASSERT_EQ(packed.exit_status, 0) << packed.out << packed.err;
        // CPack may leave its staging folder next to the package, so the extension decides which
        // entry is taken.
        for (const auto& entry : fs::directory_iterator(work->path() / "out")) {
            if (entry.path().extension() == ".deb") deb = entry.path();
        }
        ASSERT_FALSE(deb.empty()) << packed.out;
        // Set only once a package was found, so an empty root tells the tests that packing failed.
        root = work->path() / "root";
        auto unpacked = run_program({"/usr/bin/dpkg", "-x", deb.string(), root.string()});
        ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;
    }
    static void TearDownTestSuite() {
        delete work;
        work = nullptr;
    }
};

TEST_F(DebianPackage, InstallsTheProgramItsEntryIconsAndMetadata) {
    ASSERT_FALSE(root.empty());
    // Sixteen characters cover the name, the version and the second underscore; whatever follows,
    // such as the architecture, is left open.
    EXPECT_EQ(deb.filename().string().substr(0, 16), "zarvo-ai_1.0.26_");
    const fs::path executable = root / "usr/bin/zarvo-ai";
    ASSERT_TRUE(fs::is_regular_file(executable));
    // The execute bit for others matters because the users who start the program do not own the
    // installed file.
    EXPECT_NE(fs::status(executable).permissions() & fs::perms::others_exec, fs::perms::none);
    for (int px : {16, 32, 48, 64, 128, 256, 512}) {
        const std::string size = std::to_string(px) + "x" + std::to_string(px);
        const fs::path icon = root / "usr/share/icons/hicolor" / size / "apps/zarvo-ai.png";
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        // Reads the pixel size from the image itself, since the folder name alone would not show a
        // wrongly scaled icon.
        auto identified = run_program({"/usr/bin/identify", "-format", "%wx%h", icon.string()});
        EXPECT_EQ(identified.out, size) << icon;
    }

    const fs::path entry = root / "usr/share/applications/zarvo-ai.desktop";
    auto entry_check = run_program({"/usr/bin/desktop-file-validate", entry.string()});
    EXPECT_EQ(entry_check.exit_status, 0) << entry_check.out << entry_check.err;
    EXPECT_EQ(entry_check.out + entry_check.err, "");  // not even a hint
    const std::string text = testing_support::read_file(entry);
    // The line breaks on both sides demand the whole line, so "TryExec=zarvo-ai" or an Exec with
    // extra arguments would not match.
    EXPECT_TRUE(text.contains("\nExec=zarvo-ai\n")) << text;
    EXPECT_TRUE(text.contains("\nIcon=zarvo-ai\n")) << text;

    const fs::path metainfo = root / "usr/share/metainfo/rez.uvezozu.zevozir.metainfo.xml";
    // Without --no-net the result would also depend on the network, because the validator would
    // try the links in the metadata.
    auto metainfo_check = run_program({"/usr/bin/appstreamcli", "validate", "--no-net", "--pedantic", metainfo.string()});
    EXPECT_EQ(metainfo_check.exit_status, 0) << metainfo_check.out << metainfo_check.err;
    EXPECT_TRUE(testing_support::read_file(metainfo).contains("version=\"1.0.26\""));
}

TEST_F(DebianPackage, DependsOnItsLibrariesAndTheToolsItStarts) {
    ASSERT_FALSE(deb.empty());
    auto depends = run_program({"/usr/bin/dpkg-deb", "-f", deb.string(), "Depends"});
    ASSERT_EQ(depends.exit_status, 0) << depends.err;
    // The lib*-0 and libssl3 packages are shared libraries; the others bring command-line
    // programs, for example pkill from procps, xdg-open from xdg-utils and gio from
    // libglib2.0-bin.
    for (const char* package : {"libgtk-3-0", "libwebkit2gtk-4.1-0", "libsqlite3-0", "libssl3", "procps", "xdg-utils",
                                "libglib2.0-bin", "zenity", "curl"}) {
        EXPECT_TRUE(depends.out.contains(package)) << package << " in " << depends.out;
    }
}

TEST_F(DebianPackage, InstalledExecutableAnswersFromItsNewPlace) {
    ASSERT_FALSE(root.empty());
    TempDir home;
    // An empty home and a data folder that does not exist keep clients installed on the build
    // machine from affecting the answer.
    auto result = run_program({(root / "usr/bin/zarvo-ai").string(), "invoke", "detect_installed_clients"},
                              {{"HOME", home.path().string()}, {"XDG_DATA_DIRS", (home.path() / "none").string()}});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    auto list = nlohmann::json::parse(result.out);
    // Five entries are expected even with an empty home, and their order counts: codex comes
    // first.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0]["id"], "codex");
}

}  // namespace
