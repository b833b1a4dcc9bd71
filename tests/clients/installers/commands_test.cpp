// The installer commands: Base64 and image-name rules in process; the commands from outside
// through `zarvo-ai invoke` with a throw-away home, fake opener and curl, and images signed
// with a key pair made here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <csignal>
#include <functional>
#include <openssl/evp.h>
#include <sys/resource.h>

#include "clients/installers/commands.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace commands = clients::commands;
using process_tests::Calls;
using process_tests::calls_after_settling;
using process_tests::KeyPair;
using process_tests::make_key_pair;
using process_tests::ProcessFixture;
using process_tests::wait_for_calls;
using process_tests::write_signed_image;
using process_tests::write_sized_file;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// The search for a downloaded image accepts only files larger than this; exactly 2 MiB still
// counts as incomplete.
constexpr std::uintmax_t kTwoMiB = 2 * 1024 * 1024;

// Every started group of three bytes gives four characters, so 1000 bytes need 4 * 334 = 1336.
// EVP_EncodeBlock also writes a terminating NUL, which lands on the string's own terminator, and
// returns the length without it.
std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Because 31 is odd, i * 31 + 7 runs through all 256 values before it repeats, starting 7, 38, 69.
// A size below 256 therefore covers only some of them. The content is the same at each run.
std::string all_byte_values(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 31 + 7) & 0xFF);
    return bytes;
}

// The break also follows the last piece, even a short one: ten characters at width 4 give pieces
// of 4, 4 and 2, each with a break. The width must not be 0, or the loop would not advance.
std::string with_line_breaks(const std::string& text, size_t width, std::string_view line_break) {
    std::string out;
    for (size_t at = 0; at < text.size(); at += width) {
        out += text.substr(at, width);
        out += line_break;
    }
    return out;
}

// A successful command prints one JSON string. Anything else makes the parse or the conversion
// throw, which fails the test.
std::string reply_text(const std::string& out) { return nlohmann::json::parse(out).get<std::string>(); }

TEST(Base64Lenient, SkipsPaddingAndWhiteSpaceWhereverTheyOccur) {
    // 1000 leaves a remainder of 1 when divided by 3, so the encoded text ends in two padding
    // characters.
    const std::string bytes = all_byte_values(1000);
    const std::string plain = base64(bytes);
    // Without padding the "unpadded" forms would equal the plain ones and test nothing.
    ASSERT_TRUE(plain.ends_with("="));
    std::string unpadded = plain;
    while (unpadded.ends_with('=')) unpadded.pop_back();
    const std::vector<std::string> forms{
        plain,
        unpadded,
        with_line_breaks(plain, 76, "\n"),
        with_line_breaks(unpadded, 76, "\r\n"),
        " \t" + with_line_breaks(plain, 4, "\f") + "\n",
        "==" + plain.substr(0, 8) + "=" + plain.substr(8),
    };
    for (const auto& form : forms) {
        auto decoded = commands::decode_base64_lenient(form);
        ASSERT_TRUE(decoded) << form.substr(0, 40);
        EXPECT_EQ(*decoded, bytes) << form.substr(0, 40);
    }
}

// Six bits per character are collected and whole bytes are taken out; what remains at the end is
// dropped without an error, so even a lone "Q" succeeds with no bytes. The URL-safe "-" and "_"
// are rejected, although "+" and "/" are accepted for the same values.
TEST(Base64Lenient, DropsLeftoverBitsAndRejectsEveryOtherCharacter) {
    struct Case {
        std::string text;
        // An empty optional means the text must be rejected; an empty string means it decodes to
        // no bytes.
        std::optional<std::string> bytes;
    };
    const std::vector<Case> cases{
        {"", ""},
        {"QQ", "A"},       // 12 bits: one byte, 4 left over
        {"QUI", "AB"},     // 18 bits: two bytes
        {"Q", ""},         // 6 bits: nothing
        {"QUJD", "ABC"},
        {"+/+/", "\xfb\xff\xbf"},
        {"QU-D", std::nullopt},
        {"QU_D", std::nullopt},
        {"QUJD\v", std::nullopt},  // vertical tab is not skipped
        {"QUJD.", std::nullopt},
        {"QUJ\xc3\xa9", std::nullopt},
    };
    for (const auto& c : cases) {
        auto decoded = commands::decode_base64_lenient(c.text);
        if (c.bytes) {
            ASSERT_TRUE(decoded) << c.text;
            EXPECT_EQ(*decoded, *c.bytes) << c.text;
        } else {
            ASSERT_FALSE(decoded) << c.text;
            EXPECT_EQ(decoded.error(), "Base64数据解析异常");
        }
    }
}

// Folders are cut off first, so a name such as "../x.dmg" cannot lead out of the target folder. In
// a name ending in ".exe" each ".exe" is replaced, as "a.exe.b.exe" shows, while "x.exe.dmg" keeps
// its inner one. The upper-case ".DMG" is left as written.
TEST(InstallerImageName, KeepsTheLastComponentAndTurnsExeIntoDmg) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Codex.exe", "Codex.dmg"},
        {"Claude.dmg", "Claude.dmg"},
        {"../x.dmg", "x.dmg"},
        {"/downloads/v1.0/Codex-Setup.exe", "Codex-Setup.dmg"},
        {"Codex.zip", "Codex.zip"},
        {"Setup.DMG", "Setup.DMG"},
        {"a.exe.b.exe", "a.dmg.b.dmg"},
        {"x.exe.dmg", "x.exe.dmg"},
        {"folder/", "folder"},
    };
    for (const auto& [name, image] : cases) EXPECT_EQ(commands::installer_image_name(name), image) << name;
    // The explicit length 7 keeps the embedded NUL and what follows it; built from the literal
    // alone, the string would end after "x" and be a valid name.
    for (const std::string& bad : std::vector<std::string>{"", "/", "..", "a/..", ".", std::string("x\0y.dmg", 7)}) {
        auto refused = commands::installer_image_name(bad);
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error(), "安装镜像文件名无效: " + bad);
    }
}

// The order is the order of preference: the image name in Downloads, then in the temporary folder,
// then the name as given in Downloads, then the ten numbered names that browsers give to repeated
// downloads.
TEST(InstallerCandidates, ThirteenPlacesInOrder) {
    TempDir home, temp;
    // Both variables point at temporary folders so that the expected paths do not depend on the
    // machine.
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv temp_env("TMPDIR", temp.path().string());
    const fs::path d = home.path() / "Downloads";
    std::vector<fs::path> expected{d / "Codex.dmg", temp.path() / "Codex.dmg", d / "Codex.exe"};
    for (int i = 1; i <= 10; ++i) expected.push_back(d / ("Codex (" + std::to_string(i) + ").dmg"));
    EXPECT_EQ(commands::installer_candidates("dl/Codex.exe"), expected);

    auto doubled = commands::installer_candidates("Hermes.dmg.dmg");
    ASSERT_TRUE(doubled);
    // Index 3 is the first numbered name, after the three plain ones. Both ".dmg" endings are
    // removed before the number is added.
    EXPECT_EQ(doubled->at(3), d / "Hermes (1).dmg");
}

// This is deliberately not a gtest fixture itself: the test classes below add testing::Test, and
// one test creates several of these objects in a loop to get a new home for each case.
class InstallerCommands : public ProcessFixture {
public:
    InstallerCommands() {
        // The commands check signatures against this key, so images signed with the key pair made
        // here pass as the publisher's.
        env["ZARVO_INSTALLER_PUBLIC_KEY"] = publisher.public_hex;
        // Without this variable the cache folder is ~/.cache, which private_copies() takes for
        // granted. A value inherited from the developer's shell would move the copies elsewhere.
        env["XDG_CACHE_HOME"] = std::nullopt;
        fs::create_directories(downloads());
    }
    fs::path downloads() const { return home() / "Downloads"; }
    // Where the commands put the copy of an image that they verify and open.
    fs::path private_copies() const { return home() / ".cache" / "zarvo-ai" / "installers"; }
    // A complete signed image: over 2 MiB, mostly sparse.
    void put_signed_image(const fs::path& path) {
        // The size already exceeds the limit before signing, so the image counts as complete
        // whatever the signature adds.
        write_sized_file(path, kTwoMiB + 4096);
        auto signed_run = process_tests::sign_image(publisher, path);
        // A failed assertion only leaves this helper, not the test that called it.
        ASSERT_EQ(signed_run.exit_status, 0) << signed_run.err;
    }

    // Must stay declared before publisher: members are initialized in order of declaration, and
    // the key pair is made with this folder's path.
    TempDir keys;
    KeyPair publisher = make_key_pair(keys.path(), "publisher");
};

class SaveAndRunInstaller : public InstallerCommands, public testing::Test {};

// Each case joins a kind of name with a form of Base64: an .exe name with plain text, a .dmg name
// with line breaks, and a path leading upwards without padding. The images are far below 2 MiB, so
// the size limit of the search plays no part in this command.
TEST_F(SaveAndRunInstaller, WritesTheImageUnderItsNameAndOpensItWhenSigned) {
    write_signed_image(publisher, keys.path() / "signed", all_byte_values(5000));
    const std::string image = read_file(keys.path() / "signed");
    struct Case {
        std::string file_name;
        std::string encoded;
        std::string written_as;
    };
    const std::vector<Case> cases{
        {"Codex.exe", base64(image), "Codex.dmg"},
        {"Claude.dmg", with_line_breaks(base64(image), 76, "\n"), "Claude.dmg"},
        {"../x.dmg", base64(image).substr(0, base64(image).find('=')), "x.dmg"},
    };
    for (const auto& c : cases) {
        nlohmann::json args{{"fileName", c.file_name}, {"fileBase64", c.encoded}};
        auto result = invoke("save_and_run_installer", "-", args.dump());
        const fs::path written = downloads() / c.written_as;
        ASSERT_EQ(result.exit_status, 0) << c.file_name << ": " << result.err;
        EXPECT_EQ(reply_text(result.out), "已成功挂载安装镜像: " + written.string());
        EXPECT_EQ(read_file(written), image) << c.file_name;
    }
    // The recorded calls add up over the three runs, so they are compared once, in the order of
    // the cases. What is opened is the private copy, while the reply names the file in Downloads.
    EXPECT_EQ(wait_for_calls(tools(), "xdg-open", 3),
              (Calls{{(private_copies() / "Codex.dmg").string()},
                     {(private_copies() / "Claude.dmg").string()},
                     {(private_copies() / "x.dmg").string()}}));
    EXPECT_EQ(read_file(private_copies() / "x.dmg"), image);
    // This is where "../x.dmg" would have ended up had the folder part been kept.
    EXPECT_FALSE(fs::exists(home() / "x.dmg"));
}

TEST_F(SaveAndRunInstaller, UnsignedOrTamperedImageIsWrittenButNeverOpened) {
    write_signed_image(publisher, keys.path() / "signed", all_byte_values(5000));
    std::string tampered = read_file(keys.path() / "signed");
    // Flips a single bit and keeps the length, so the signature is still present but no longer
    // fits the bytes.
    tampered[10] ^= 0x20;
    // The first image has no signature at all, the second has one that does not match. Both share
    // a file name, so the second run also replaces the file left by the first.
    for (const std::string& bytes : {all_byte_values(5000), tampered}) {
        nlohmann::json args{{"fileName", "Codex.exe"}, {"fileBase64", base64(bytes)}};
        auto result = invoke("save_and_run_installer", "-", args.dump());
        EXPECT_EQ(result.exit_status, 1);
        // Only the beginning is compared, because a reason that depends on the case follows the
        // path.
        EXPECT_TRUE(result.err.starts_with("无法验证安装镜像的发布者签名，文件已保留但不会打开: " +
                                           (downloads() / "Codex.dmg").string()))
            << result.err;
        EXPECT_EQ(read_file(downloads() / "Codex.dmg"), bytes);
    }
    // Proving that nothing was opened takes a pause: an immediate look could miss an opener that
    // starts late.
    EXPECT_TRUE(calls_after_settling(tools(), "xdg-open").empty());
}

// The text must be decoded in full before any file is created, so the folder that the fixture made
// stays empty.
TEST_F(SaveAndRunInstaller, BadBase64WritesNothing) {
    for (const char* encoded : {"QUJD-RUZH", "QUJD_RUZH"}) {
        nlohmann::json args{{"fileName", "Codex.exe"}, {"fileBase64", encoded}};
        auto result = invoke("save_and_run_installer", args.dump());
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Base64数据解析异常\n");
        EXPECT_TRUE(fs::is_empty(downloads())) << encoded;
    }
}

TEST_F(SaveAndRunInstaller, MissingDownloadsFolderIsCreated) {
    // fs::remove deletes a folder only when it is empty, which holds here since the fixture has
    // just created it.
    fs::remove(downloads());
    auto result = invoke("save_and_run_installer", R"({"fileName":"Codex.exe","fileBase64":"QUJD"})");
    EXPECT_EQ(result.exit_status, 1) << "the unsigned image is kept but not opened";
    EXPECT_EQ(read_file(downloads() / "Codex.dmg"), "ABC");
}

// A full disk must not destroy an earlier complete image of the same name. A file size
// limit makes the write fail part way, as a full disk would.
TEST(SaveAndRunInstallerInProcess, FailedWriteKeepsTheEarlierImage) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    const fs::path image = home.path() / "Downloads" / "Codex.dmg";
    // The sizes matter: the earlier 6000 bytes fit under the limit of 8192, and the new 20000 do
    // not. The new write thus starts well and breaks off part way.
    const std::string earlier(6000, 'e');
    write_file(image, earlier);

    // The lambda ends the limit together with the call, so it does not affect the checks that
    // follow.
    auto result = [&] {
        process_tests::ScopedFileSizeLimit full_disk(8192);
        return commands::save_and_run_installer("Codex.exe", base64(std::string(20000, 'n')));
    }();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "写入安装镜像失败: File too large");
    EXPECT_EQ(read_file(image), earlier);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(image.parent_path())) left.push_back(entry.path());
    // The earlier image must be the only entry; a partly written temporary file left behind would
    // appear here.
    EXPECT_EQ(left, std::vector<fs::path>{image});
}

class RunInstallerFile : public InstallerCommands, public testing::Test {
protected:
    // The request is the same in every test, "Codex.dmg"; the argument is the file the search is
    // expected to choose. The reply names that file, but the opener gets the copy of the same name
    // in the private folder, and both must hold the same bytes.
    void expect_opened(const fs::path& image) {
        auto result = invoke("run_installer_file", R"({"fileName":"Codex.dmg"})");
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(reply_text(result.out), "已成功打开安装镜像: " + image.string());
        const fs::path copy = private_copies() / image.filename();
        EXPECT_EQ(wait_for_calls(tools(), "xdg-open", 1), (Calls{{copy.string()}}));
        EXPECT_EQ(read_file(copy), read_file(image));
    }
};

TEST_F(RunInstallerFile, OpensARepeatedDownloadWhenItIsTheOnlyCompleteOne) {
    put_signed_image(downloads() / "Codex (3).dmg");
    expect_opened(downloads() / "Codex (3).dmg");
}

// The two incomplete files stand earlier in the search order, so they would win if size were not
// checked. One is clearly too small and the other sits exactly on the limit.
TEST_F(RunInstallerFile, PassesOverIncompleteImagesOfUpToTwoMiB) {
    write_sized_file(downloads() / "Codex.dmg", 1024 * 1024);
    write_sized_file(downloads() / "Codex (1).dmg", kTwoMiB);  // exactly 2 MiB: incomplete
    put_signed_image(downloads() / "Codex (2).dmg");
    expect_opened(downloads() / "Codex (2).dmg");
}

// In the search order the plain name in the temporary folder is second and "Codex (1).dmg" in
// Downloads is fourth, so the temporary folder wins over a numbered name.
TEST_F(RunInstallerFile, PrefersTheDownloadsFolderThenTheTemporaryFolder) {
    TempDir temp;
    env["TMPDIR"] = temp.path().string();
    put_signed_image(temp.path() / "Codex.dmg");
    put_signed_image(downloads() / "Codex (1).dmg");
    expect_opened(temp.path() / "Codex.dmg");
}

TEST_F(RunInstallerFile, CompleteButUnsignedImageIsFoundButNeverOpened) {
    // One byte over the limit is the smallest size that counts as complete, so the search succeeds
    // and the signature check is what fails.
    write_sized_file(downloads() / "Codex.dmg", kTwoMiB + 1);
    auto result = invoke("run_installer_file", R"({"fileName":"Codex.dmg"})");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "无法验证安装镜像的发布者签名，文件已保留但不会打开: " +
                              (downloads() / "Codex.dmg").string() + " (未找到发布者签名（镜像未签名或下载不完整）)\n");
    EXPECT_TRUE(fs::exists(downloads() / "Codex.dmg"));
    // A refused image must not leave a copy in the private folder either.
    EXPECT_FALSE(fs::exists(private_copies() / "Codex.dmg"));
    EXPECT_TRUE(calls_after_settling(tools(), "xdg-open").empty());
}

TEST_F(RunInstallerFile, NothingCompleteFails) {
    write_sized_file(downloads() / "Codex.dmg", kTwoMiB);
    // A folder with a matching name is passed over and not taken for an image.
    fs::create_directories(downloads() / "Codex (1).dmg");
    auto result = invoke("run_installer_file", R"({"fileName":"Codex.dmg"})");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "未在下载目录找到该版本的完整安装镜像 (.dmg)\n");
    EXPECT_TRUE(calls_after_settling(tools(), "xdg-open").empty());
}

// The shared temporary folder is one of the places searched, and another local user may
// replace a file there at any moment: what is opened must be the bytes that were verified.
TEST_F(RunInstallerFile, OpensAPrivateCopyOfTheBytesItVerified) {
    TempDir shared_temp;
    env["TMPDIR"] = shared_temp.path().string();
    const fs::path shared_image = shared_temp.path() / "Codex.dmg";
    put_signed_image(shared_image);
    // Read before the command runs, to compare later with what was opened.
    const std::string verified = read_file(shared_image);

    auto result = invoke("run_installer_file", R"({"fileName":"Codex.dmg"})");
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(reply_text(result.out), "已成功打开安装镜像: " + shared_image.string());
    auto calls = wait_for_calls(tools(), "xdg-open", 1);
    // The next line reads the first call, so the test stops here if there is none.
    ASSERT_EQ(calls.size(), 1u);
    const fs::path opened = calls[0].at(0);
    EXPECT_EQ(opened.parent_path(), private_copies());
    // The mask leaves out set-id and sticky bits; the rest must be exactly 0700.
    EXPECT_EQ(fs::status(private_copies()).permissions() & fs::perms::all, fs::perms::owner_all);

    // The swap comes too late: the opened file is ours and keeps the verified bytes.
    std::string swapped = verified;
    swapped[100] ^= 0x01;
    write_file(shared_image, swapped);
    // Had the opened path been a symbolic link to the shared file, the changed byte would show
    // here.
    EXPECT_EQ(read_file(opened), verified);
}

// Each case prepares the surroundings of the private folder and then runs the same command on a
// signed image, so a refusal can only come from the folder.
TEST_F(RunInstallerFile, PrivateFolderIsTheUsersOwnAndPrivate) {
    struct Case {
        const char* what;
        // Runs before the command and may change the environment or the files of the fixture it is
        // given.
        std::function<void(InstallerCommands&)> arrange;
        std::function<fs::path(InstallerCommands&)> folder;  // where the copy is opened; empty: refused
    };
    // Declared outside the table because the lambdas hold references to them, and shared by the
    // cases, unlike the home.
    TempDir elsewhere, link_target;
    const std::vector<Case> cases{
        {"an existing folder open to others is tightened",
         [](InstallerCommands& f) {
             fs::create_directories(f.private_copies());
             // Mode 0777 on a folder that already exists: creating it again would change nothing,
             // so the command has to set the mode itself.
             fs::permissions(f.private_copies(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
         },
         [](InstallerCommands& f) { return f.private_copies(); }},
        {"an absolute XDG_CACHE_HOME is the cache folder",
         [&](InstallerCommands& f) { f.env["XDG_CACHE_HOME"] = (elsewhere.path() / "cache").string(); },
         [&](InstallerCommands&) { return elsewhere.path() / "cache" / "zarvo-ai" / "installers"; }},
        {"a relative XDG_CACHE_HOME is ignored",
         [](InstallerCommands& f) { f.env["XDG_CACHE_HOME"] = "relative/cache"; },
         [](InstallerCommands& f) { return f.private_copies(); }},
        {"a link in place of the folder is refused",
         [&](InstallerCommands& f) {
             fs::create_directories(f.private_copies().parent_path());
             // The parent is a real folder and only the last component is a link. Following it
             // would put the copy in a place chosen by whoever made the link.
             fs::create_directory_symlink(link_target.path(), f.private_copies());
         },
         nullptr},
    };
    for (const auto& c : cases) {
        // A new object gives each case its own home, environment and recorded calls, so nothing
        // carries over.
        InstallerCommands fixture;
        c.arrange(fixture);
        fixture.put_signed_image(fixture.downloads() / "Codex.dmg");
        auto result = fixture.invoke("run_installer_file", R"({"fileName":"Codex.dmg"})");
        // An empty std::function, made from nullptr, marks the case that must be refused.
        if (c.folder) {
            ASSERT_EQ(result.exit_status, 0) << c.what << ": " << result.err;
            const fs::path folder = c.folder(fixture);
            EXPECT_EQ(wait_for_calls(fixture.tools(), "xdg-open", 1), (Calls{{(folder / "Codex.dmg").string()}}))
                << c.what;
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << c.what;
        } else {
            EXPECT_EQ(result.exit_status, 1) << c.what;
            EXPECT_TRUE(result.err.starts_with("无法验证安装镜像的发布者签名")) << c.what << ": " << result.err;
            // The link must not have been followed, even for a partial copy.
            EXPECT_TRUE(fs::is_empty(link_target.path())) << c.what;
            EXPECT_TRUE(calls_after_settling(fixture.tools(), "xdg-open").empty()) << c.what;
        }
    }
}

class DownloadAndRunInstaller : public InstallerCommands, public testing::Test {
protected:
    // The fake curl writes `source` to the path after "-o" and exits with `status`.
    void serve(const fs::path& source, int status) {
        // The fake runs as a shell script and is called as "-L -o path -- url", which makes the
        // path its third argument. The single quotes cope with spaces in the source path, but that
        // path must not contain a single quote itself.
        tools().add("curl", "", status, "cp '" + source.string() + "' \"$3\"\n");
    }
};

TEST_F(DownloadAndRunInstaller, DownloadsWithCurlAndOpensTheSignedImage) {
    write_signed_image(publisher, keys.path() / "served", all_byte_values(3000));
    serve(keys.path() / "served", 0);
    // The leading "-" would be read as an option without the "--" in front, and the space, quotes
    // and $(...) would be split or run if the command line went through a shell.
    const std::string url = "-https://example.com/a b/$(touch pwned)?x=\"1\"";
    nlohmann::json args{{"downloadUrl", url}, {"fileName", "Zarvo AI.exe"}};
    auto result = invoke("download_and_run_installer", args.dump());
    const fs::path image = downloads() / "Zarvo AI.dmg";
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(reply_text(result.out), "已成功打开安装镜像: " + image.string());
    // The URL must arrive as one unchanged argument.
    EXPECT_EQ(tools().calls("curl"), (Calls{{"-L", "-o", image.string(), "--", url}}));
    EXPECT_EQ(wait_for_calls(tools(), "xdg-open", 1), (Calls{{(private_copies() / "Zarvo AI.dmg").string()}}));
    EXPECT_FALSE(fs::exists(home() / "pwned"));
}

TEST_F(DownloadAndRunInstaller, FailedDownloadNeverOpens) {
    tools().add("curl", "", 6);  // could not resolve host
    auto result = invoke("download_and_run_installer",
                         R"({"downloadUrl":"https://unreachable.invalid/x.dmg","fileName":"Codex.dmg"})");
    EXPECT_EQ(result.exit_status, 1);
    // Here curl ran and failed, so no system reason follows, unlike when curl cannot be started.
    EXPECT_EQ(result.err, "下载安装镜像失败\n");
    EXPECT_TRUE(calls_after_settling(tools(), "xdg-open").empty());
}

// Without an option to fail on HTTP errors, curl exits with 0 for a 404 and saves the page. The
// exit status therefore proves nothing about the content, and the signature check has to stop it.
TEST_F(DownloadAndRunInstaller, ErrorPageIsSavedButFailsTheSignatureCheck) {
    write_file(keys.path() / "error-page", "<html>404 Not Found</html>");
    serve(keys.path() / "error-page", 0);
    auto result = invoke("download_and_run_installer",
                         R"({"downloadUrl":"https://example.com/missing.dmg","fileName":"Codex.exe"})");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(result.err.starts_with("无法验证安装镜像的发布者签名")) << result.err;
    EXPECT_EQ(read_file(downloads() / "Codex.dmg"), "<html>404 Not Found</html>");
    EXPECT_TRUE(calls_after_settling(tools(), "xdg-open").empty());
}

// PATH names an empty folder, so the lookup of curl fails with ENOENT, and that reason is added to
// the message.
TEST(DownloadAndRunInstallerInProcess, MissingCurlIsReportedWithTheSystemsReason) {
    TempDir home, empty_path;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv path("PATH", empty_path.path().string());
    auto result = commands::download_and_run_installer("https://example.com/x.dmg", "x.dmg");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "下载安装镜像失败: No such file or directory");
}

// The folder comes from XDG_DOWNLOAD_DIR in user-dirs.dirs, with $HOME expanded and backslash
// escapes removed, and is created if missing. By the xdg-user-dirs convention a value equal to the
// home means the folder is disabled, so "$HOME/" falls back to Downloads.
TEST(OpenDownloadsFolder, OpensTheDesktopsDownloadFolderCreatingItWhenMissing) {
    struct Case {
        const char* what;
        std::string user_dirs;  // ~/.config/user-dirs.dirs; "" for none
        std::string folder;     // relative to the home
    };
    const std::vector<Case> cases = {
        {"no user-dirs.dirs", "", "Downloads"},
        {"a Chinese desktop", "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n", "下载"},
        {"a folder with a quote", "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"DL\\\"\"\n", "My \"DL\""},
        {"the home itself means none", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "Downloads"},
    };
    for (const auto& c : cases) {
        // Each case needs an untouched home, otherwise a folder or configuration from the case
        // before would hide a failure.
        ProcessFixture fixture;
        if (!c.user_dirs.empty()) write_file(fixture.home() / ".config/user-dirs.dirs", c.user_dirs);
        auto result = fixture.invoke("open_downloads_folder");
        const std::string folder = (fixture.home() / c.folder).string();
        ASSERT_EQ(result.exit_status, 0) << c.what << ": " << result.err;
        EXPECT_EQ(reply_text(result.out), "已打开下载目录: " + folder) << c.what;
        EXPECT_TRUE(fs::is_directory(folder)) << c.what;
        // The folder itself is passed to the opener, in one argument even when its name has a
        // space or quotes.
        EXPECT_EQ(wait_for_calls(fixture.tools(), "xdg-open", 1), (Calls{{folder}})) << c.what;
    }
}

}  // namespace
