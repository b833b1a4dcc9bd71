// The publisher check of installer images against images signed by scripts/sign-installer.sh
// with key pairs made here: accepted only when whole, unchanged and signed by the trusted key.
#include <gtest/gtest.h>

#include "clients/installers/installer_signature.hpp"
#include "clients/settings.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace sig = clients::installer_signature;
using process_tests::KeyPair;
using process_tests::make_key_pair;
using process_tests::sign_image;
using process_tests::write_signed_image;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// Signs images, changes some of their bytes and compares the exact reason verify_image gives. The
// fixture makes a trusted and a foreign key pair; signed_image writes a payload followed by a
// trailer, rewrite edits the finished file and rejection turns the outcome into one string. The
// exact reason matters because an image can fail for want of a trailer, a wrong length, a wrong
// signer or a wrong signature. Further tests cover where the trusted key comes from, how its hex
// form is parsed and what the signing script turns down.
constexpr std::string_view kUnsigned = "未找到发布者签名（镜像未签名或下载不完整）";

class InstallerSignature : public testing::Test {
protected:
    TempDir dir;
    // Members are built in order of declaration: the folder before the keys written into it, and
    // publisher before the publisher_key parsed from it.
    KeyPair publisher = make_key_pair(dir.path(), "publisher");
    KeyPair stranger = make_key_pair(dir.path(), "stranger");
    sig::PublicKey publisher_key = *sig::parse_public_key_hex(publisher.public_hex);

    // A payload with every byte value, signed by `key`.
    fs::path signed_image(const KeyPair& key, const std::string& name = "image.dmg") {
        std::string payload;
        // 7 shares no factor with 256, so 256 bytes in a row hold each value exactly once.
        for (int i = 0; i < 70000; ++i) payload += static_cast<char>((i * 7) & 0xFF);
        fs::path image = dir.path() / name;
        write_signed_image(key, image, payload);
        return image;
    }

    // Works on the finished file without signing again, so the trailer still describes the content
    // from before the change.
    static void rewrite(const fs::path& path, const std::function<void(std::string&)>& change) {
        std::string bytes = read_file(path);
        change(bytes);
        write_file(path, bytes);
    }

    // Success becomes the word "accepted", so one comparison covers both outcomes and an
    // unexpected success is plain to read.
    std::string rejection(const fs::path& image) {
        auto verified = sig::verify_image(image, publisher_key);
        return verified ? std::string("accepted") : verified.error();
    }
};

TEST_F(InstallerSignature, SignedImageIsAcceptedAndKeepsItsPayloadInFront) {
    fs::path image = signed_image(publisher);
    EXPECT_EQ(fs::file_size(image), 70000u + sig::kTrailerSize);
    // The magic is the very end of the file, which is why cutting or appending bytes there makes
    // an image look unsigned.
    EXPECT_TRUE(read_file(image).ends_with(sig::kTrailerMagic));
    EXPECT_EQ(rejection(image), "accepted");
}

TEST_F(InstallerSignature, DamagedOrForeignImagesAreRejectedWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        std::string reason;
    };
    // The expected reasons follow the order of the checks. Cutting 40 bytes or adding "extra"
    // moves the magic from the end, so no signature is found. With the trailer whole, its recorded
    // length must fit: erasing 10 bytes leaves 69990 instead of 70000, and the bare trailer leaves
    // 0. When both hold, a changed payload or signature byte comes out as a mismatch of the
    // signature.
    const std::vector<Case> cases{
        {"one payload byte changed", [](std::string& b) { b[1234] ^= 0x01; }, "签名与内容不符（文件已被改动）"},
        {"signature byte changed", [](std::string& b) { b[b.size() - sig::kTrailerSize] ^= 0x40; },
         "签名与内容不符（文件已被改动）"},
        {"end cut off (truncated download)", [](std::string& b) { b.resize(b.size() - 40); },
         std::string(kUnsigned)},
        {"payload shortened, trailer kept",
         [](std::string& b) { b.erase(100, 10); }, "签名记录的长度与文件不符（文件不完整或被追加了内容）"},
        {"bytes appended after the trailer", [](std::string& b) { b += "extra"; }, std::string(kUnsigned)},
        {"only the trailer", [](std::string& b) { b.erase(0, b.size() - sig::kTrailerSize); },
         "签名记录的长度与文件不符（文件不完整或被追加了内容）"},
    };
    for (const auto& c : cases) {
        // Signed anew for each case, so that damage does not pile up.
        fs::path image = signed_image(publisher);
        rewrite(image, c.change);
        EXPECT_EQ(rejection(image), c.reason) << c.what;
    }
}

TEST_F(InstallerSignature, UnsignedTinyAndMissingImagesAreRejected) {
    write_file(dir.path() / "plain.dmg", std::string(5000, 'x'));
    EXPECT_EQ(rejection(dir.path() / "plain.dmg"), kUnsigned);
    write_file(dir.path() / "empty.dmg", "");
    // An empty file has no room for a trailer and gets the same reason as an unsigned one, not a
    // read error.
    EXPECT_EQ(rejection(dir.path() / "empty.dmg"), kUnsigned);
    EXPECT_EQ(rejection(dir.path() / "missing.dmg"), "无法读取文件: No such file or directory");
    fs::create_directories(dir.path() / "folder.dmg");
    EXPECT_EQ(rejection(dir.path() / "folder.dmg"), "不是普通文件");
}

TEST_F(InstallerSignature, ImageOfAnotherKeyIsRejectedEvenWhenItNamesThePublisher) {
    fs::path image = signed_image(stranger);
    EXPECT_EQ(rejection(image), "签名者不是本程序的发布者");
    // The signer field is only a hint: putting the publisher's key there does not help.
    rewrite(image, [&](std::string& bytes) {
        // The trailer starts with the signature, and the signer's key follows it, hence the offset
        // of kSignatureSize from the trailer's start.
        bytes.replace(bytes.size() - sig::kTrailerSize + sig::kSignatureSize, sig::kPublicKeySize,
                      reinterpret_cast<const char*>(publisher_key.data()), publisher_key.size());
    });
    // The signer check now passes, so the refusal comes from the signature itself: the stranger's
    // private key made it, and the publisher's public key does not match.
    EXPECT_EQ(rejection(image), "签名与内容不符（文件已被改动）");
}

TEST_F(InstallerSignature, TrustedKeyComesFromTheBuildSettingOrTheTestOverride) {
    {
        ScopedEnv unset(std::string(clients::settings::kInstallerKeyOverrideVariable), std::nullopt);
        auto built_in = sig::trusted_publisher_key();
        ASSERT_TRUE(built_in) << built_in.error();
        // Both sides come from the same setting, so this holds whatever key the build was given.
        EXPECT_EQ(*built_in, *sig::parse_public_key_hex(clients::settings::kInstallerPublisherKeyHex));
        // No image signed here verifies against the built-in key.
        auto refused = sig::verify_installer_image(signed_image(publisher));
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().contains("签名者不是本程序的发布者")) << refused.error();
    }
    {
        ScopedEnv set(std::string(clients::settings::kInstallerKeyOverrideVariable), publisher.public_hex);
        EXPECT_EQ(sig::trusted_publisher_key(), publisher_key);
        // The call that refused such an image above accepts it now, because the variable replaces
        // the built-in key.
        EXPECT_TRUE(sig::verify_installer_image(signed_image(publisher)));
    }
    {
        // A broken setting fails closed.
        ScopedEnv broken(std::string(clients::settings::kInstallerKeyOverrideVariable), "not-a-key");
        // The image is properly signed, so the refusal can be put down to the unusable variable;
        // there is no falling back to the built-in key.
        fs::path image = signed_image(publisher);
        auto refused = sig::verify_installer_image(image);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "无法验证安装镜像的发布者签名，文件已保留但不会打开: " + image.string() +
                                       " (环境变量 ZARVO_INSTALLER_PUBLIC_KEY 无效: 公钥应为 64 位十六进制数字)");
    }
}

TEST(PublicKeyHex, AcceptsSixtyFourHexDigitsOnly) {
    const std::string good(64, 'a');
    EXPECT_TRUE(sig::parse_public_key_hex(good));
    EXPECT_TRUE(sig::parse_public_key_hex(std::string(64, 'F')));
    // Too short, too long, the right length with a digit that is not hex (62 + 2 = 64), and
    // nothing.
    for (std::string bad : {std::string(63, 'a'), std::string(66, 'a'), std::string(62, 'a') + "0g", std::string()}) {
        EXPECT_FALSE(sig::parse_public_key_hex(bad)) << bad;
    }
    // Two digits make a byte, the high half first: 00, ff, then 11. The 4 + 60 digits add up to
    // 64.
    auto key = sig::parse_public_key_hex("00ff" + std::string(60, '1'));
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)[0], 0x00);
    EXPECT_EQ((*key)[1], 0xFF);
    EXPECT_EQ((*key)[2], 0x11);
}

TEST_F(InstallerSignature, SigningScriptRefusesASecondSignatureAndOtherKeyTypes) {
    fs::path image = signed_image(publisher);
    const std::string once = read_file(image);
    auto again = sign_image(publisher, image);
    EXPECT_EQ(again.exit_status, 1);
    EXPECT_TRUE(again.err.contains("already signed")) << again.err;
    // The refused run must leave the file byte for byte as the first signing did.
    EXPECT_EQ(read_file(image), once);

    KeyPair ec{dir.path() / "ec.pem", ""};
    // Makes a valid private key of another type, so the script has to look at the type and not
    // just at whether the key loads.
    process_tests::run_or_fail({"/usr/bin/openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
                                "ec_paramgen_curve:P-256", "-out", ec.private_key.string()});
    write_file(dir.path() / "other.dmg", "payload");
    auto wrong_type = sign_image(ec, dir.path() / "other.dmg");
    EXPECT_EQ(wrong_type.exit_status, 1);
    EXPECT_TRUE(wrong_type.err.contains("not an Ed25519 key")) << wrong_type.err;
    // No trailer, not even part of one, was appended before the key was refused.
    EXPECT_EQ(read_file(dir.path() / "other.dmg"), "payload");
}

}  // namespace
