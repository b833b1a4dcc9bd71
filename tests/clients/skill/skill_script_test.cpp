// The image skill's files as installed: generate.py run for real with Python 3 against a
// small HTTP server on 127.0.0.1, and the commands SKILL.md documents.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <regex>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "clients/skill/skill_package.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

struct RecordedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// The defaults describe a JSON success, so a route can be given as {200, body}.
struct CannedReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
};

// Answers each request by "METHOD target" from a fixed table (404 otherwise), one
// connection at a time, and records what it received. Listens on loopback only; the
// accept loop wakes every 50 ms to notice the end of the test.
class LoopbackHttpServer {
public:
    // Port 0 lets the system choose a free port, which getsockname then reads back. The thread
    // starts last, once listener_ and port_ are set; as listen() has already run, a client that
    // connects before the first accept waits in the queue.
    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The thread is joined before the socket is closed, because serve() still polls listener_
    // until it sees stop_. The wait also covers a request being handled, and a std::thread
    // destroyed unjoined would end the program.
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Answers "METHOD target" with `reply` from now on.
    void route(const std::string& method_and_target, CannedReply reply) {
        std::lock_guard lock(mutex_);
        routes_[method_and_target] = std::move(reply);
    }

    // Has no trailing slash. port_ is set before the thread starts and does not change, so no lock
    // is needed.
    [[nodiscard]] std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            // Zero is the timeout and a negative value an error; both go back to the stop_ test.
            if (::poll(&waiting, 1, 50) <= 0) continue;
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            // handle() may return early at several points, so the connection is closed here, in
            // one place.
            handle(connection);
            ::close(connection);
        }
    }

    // Appends whatever has arrived, up to 8192 bytes, after waiting at most five seconds. False
    // covers timeout, error and a peer that has closed, so the callers need a single test to give
    // up.
    static bool read_more(int connection, std::string& buffer) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 5000) <= 0) return false;
        char chunk[8192];
        ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    // Reads the head up to the blank line, then as much body as Content-Length states, picks the
    // reply and sends it. A request that breaks off is neither recorded nor answered, so a test
    // sees it as missing from requests().
    void handle(int connection) {
        std::string buffer;
        size_t header_end;
        // Searches the whole buffer again after each read, since the four terminating bytes can be
        // split between two reads. The last read may already hold part of the body.
        while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!read_more(connection, buffer)) return;
        }
        RecordedRequest request;
        // The cut leaves out the final "\r\n\r\n", so the last header line has no "\r" while the
        // others do; hence the test before pop_back below.
        std::istringstream head(buffer.substr(0, header_end));
        std::string line;
        std::getline(head, line);
        std::istringstream request_line(line);
        request_line >> request.method >> request.target;
        while (std::getline(head, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        size_t body_length =
            request.headers.contains("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        // Skips the four bytes of the terminator and keeps the body bytes that came with the head;
        // the loop fetches the rest.
        request.body = buffer.substr(header_end + 4);
        while (request.body.size() < body_length) {
            if (!read_more(connection, request.body)) return;
        }
        CannedReply reply{404, "not found", "text/plain"};
        {
            // One lock covers lookup and recording. The reply is copied, so route() may replace it
            // afterwards, and the lookup must come before the move empties the request. Recording
            // precedes sending: once a client has its answer, requests() includes the call. The
            // lock is gone before the slow send.
            std::lock_guard lock(mutex_);
            if (auto found = routes_.find(request.method + " " + request.target); found != routes_.end()) {
                reply = found->second;
            }
            requests_.push_back(std::move(request));
        }
        std::string response =
            "HTTP/1.1 " + std::to_string(reply.status) + " Canned\r\nContent-Type: " + reply.content_type +
            "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        // send() may take part of the data, so the loop goes on from sent. MSG_NOSIGNAL turns a
        // peer that has gone into an error here instead of a SIGPIPE, which would by default end
        // the test program.
        for (size_t sent = 0; sent < response.size();) {
            ssize_t n = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    std::map<std::string, CannedReply> routes_;
    int listener_ = -1;
    int port_ = 0;
    // Written by the destructor and read by the server thread, hence atomic.
    std::atomic<bool> stop_{false};
    // Guards routes_ and requests_; mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

std::string python3() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "/usr/local/bin/python3"; }

// A package written into a throw-away folder, and the working folder generate.py runs in.
class SkillScriptTest : public ::testing::Test {
protected:
    // Must run before run_script(), which needs the script on disk. A failed ASSERT in this helper
    // leaves the helper, not the test that called it.
    void install(const std::string& gateway_url, const std::string& api_key) {
        auto written = clients::skill_package::write_skill_to_dir(skill_dir(), gateway_url, api_key);
        ASSERT_TRUE(written.has_value()) << written.error();
    }

    ProcessResult run_script(const std::vector<std::string>& arguments,
                             testing_support::EnvChanges env = {}) {
        std::vector<std::string> argv = {python3(), (skill_dir() / "scripts" / "generate.py").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return run_in_workspace(argv, env);
    }

    // argv run in the workspace, reaching the loopback server directly (never a proxy of
    // the machine) and with no gateway of the caller's environment.
    ProcessResult run_in_workspace(std::vector<std::string> argv, testing_support::EnvChanges env = {}) {
        // env -C changes the folder of the child alone, so the test program's own working folder
        // stays as it is and the script's relative outputs/ lands in the workspace.
        argv.insert(argv.begin(), {"/usr/bin/env", "-C", workspace().string()});
        for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            // try_emplace leaves an entry the caller has put in, so a test can still hand the
            // script its own OPENAI_BASE_URL while others run without one.
            env.try_emplace(proxy, std::nullopt);
        }
        env.try_emplace("OPENAI_BASE_URL", std::nullopt);
        return run_program(argv, env);
    }

    // Worked out on each call from skills_folder_, so a test that changes the folder has to do so
    // before install().
    [[nodiscard]] fs::path skill_dir() const { return root_.path() / skills_folder_ / "ai-image-generator"; }
    // Creates the folder on the way, which does nothing when it exists, so each user of the path
    // finds it there.
    [[nodiscard]] fs::path workspace() const {
        fs::create_directories(root_.path() / "workspace");
        return root_.path() / "workspace";
    }

    // Saved files as name -> content, sorted by name.
    [[nodiscard]] std::map<std::string, std::string> saved_files() const {
        std::map<std::string, std::string> files;
        // A missing outputs folder gives an empty map, so "nothing saved" needs no separate case.
        if (!fs::exists(workspace() / "outputs")) return files;
        for (const auto& entry : fs::directory_iterator(workspace() / "outputs")) {
            files[entry.path().filename().string()] = read_file(entry.path());
        }
        return files;
    }

    TempDir root_;
    std::string skills_folder_ = "skills";  // the folder the package is written into
};

const std::string kSavedLine = "📁 **[图片已自动保存至本地工作区]**: ";

// Holds no image, so the script saves nothing and prints just the content, "done".
const std::string kChatReply = R"({"choices":[{"message":{"role":"assistant","content":"done"}}]})";

// img_<date>_<time>_<n>[-<k>].<ext>: one time stamp per run.
std::string stamp_of(const std::string& name) {
    // For "img_12345678_123456_1-2.png" the first group is "12345678_123456". The pattern accepts
    // a lower-case extension alone, and a name that does not match comes back inside a "bad name"
    // text, so the expected names built from it fail visibly.
    std::smatch match;
    static const std::regex pattern(R"(img_(\d{8}_\d{6})_\d+(-\d+)?\.[a-z]+)");
    return std::regex_match(name, match, pattern) ? match[1].str() : std::string("<bad name: " + name + ">");
}

TEST_F(SkillScriptTest, DataListAnswerShowsEachUrlAndSavesTheLinkedImages) {
    LoopbackHttpServer server;
    const std::string first = server.origin() + "/cdn/first.png";
    // The upper-case extension is intended: the linked file is saved as .webp.
    const std::string second = server.origin() + "/cdn/second.WEBP";
    // The middle entry has no url. It is passed over and takes no number, so the saved files are
    // _1 and _2.
    nlohmann::json answer = {{"data", {{{"url", first}}, {{"revised_prompt", "no url here"}}, {{"url", second}}}}};
    server.route("POST /v1/images/completions", {200, answer.dump()});
    server.route("GET /cdn/first.png", {200, "PNG-BYTES-1", "image/png"});
    server.route("GET /cdn/second.WEBP", {200, "WEBP-BYTES-2", "image/webp"});
    install(server.origin() + "/v1", "sk-embedded");

    auto result = run_script({"--prompt", "a red fox in snow"});
    ASSERT_EQ(result.exit_status, 0) << result.err;

    auto files = saved_files();
    ASSERT_EQ(files.size(), 2u);
    const std::string stamp = stamp_of(files.begin()->first);
    const std::string first_name = "img_" + stamp + "_1.png";
    const std::string second_name = "img_" + stamp + "_2.webp";
    EXPECT_EQ(files[first_name], "PNG-BYTES-1");
    EXPECT_EQ(files[second_name], "WEBP-BYTES-2");
    EXPECT_EQ(result.out, kSavedLine + "`outputs/" + first_name + ", outputs/" + second_name + "`\n" +
                              "![Generated Image](" + first + ")\n\n![Generated Image](" + second + ")\n");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    const auto& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/v1/images/completions");
    EXPECT_EQ(post.headers.at("authorization"), "Bearer sk-embedded");
    EXPECT_EQ(post.headers.at("content-type"), "application/json");
    EXPECT_EQ(post.headers.at("user-agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Client/1.0");
    nlohmann::json expected_body = {
        {"model", "gpt-image-2.5"},
        {"messages", {{{"role", "user"}, {"content", "请为我生成一张高质量图片：a red fox in snow"}}}}};
    // Compares parsed JSON, so key order and spacing in the script's request do not matter.
    EXPECT_EQ(nlohmann::json::parse(post.body), expected_body);
    EXPECT_EQ(requests[1].target, "/cdn/first.png");
    EXPECT_EQ(requests[1].headers.at("user-agent"), "Mozilla/5.0");
    EXPECT_EQ(requests[2].target, "/cdn/second.WEBP");
}

TEST_F(SkillScriptTest, ChoicesAnswerSavesInlineAndLinkedImagesWithoutOverwritingEachOther) {
    LoopbackHttpServer server;
    const std::string linked = server.origin() + "/cdn/linked.png";
    // Mixes the forms the script has to tell apart: two inline images, an image link and a plain
    // page link.
    const std::string content = "这是为你生成的图片：\n![inline](data:image/png;base64,aGVsbG8=)\n![scan](data:image/JPEG;base64,d29ybGQ=)\n![linked](" + linked +
                                ")\n参考页面 " + server.origin() + "/about.html";
    nlohmann::json answer = {{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}};
    server.route("POST /v1/images/completions", {200, answer.dump()});
    server.route("GET /cdn/linked.png", {200, "LINKED-PNG", "image/png"});
    install(server.origin(), "sk-embedded");

    auto result = run_script({"--prompt", "logo", "--model", "gpt-image-9"});
    ASSERT_EQ(result.exit_status, 0) << result.err;

    // Inline and linked images are both numbered from 1; the second one gets a suffix
    // instead of replacing the first. An inline image keeps its extension as written.
    auto files = saved_files();
    ASSERT_EQ(files.size(), 3u);
    // stamp_of() accepts no upper-case extension, but the map begins with the "_1-2.png" name,
    // because "-" sorts before "." and the .JPEG name comes last.
    const std::string stamp = stamp_of(files.begin()->first);
    const std::string inline_name = "img_" + stamp + "_1.png";
    const std::string second_inline_name = "img_" + stamp + "_2.JPEG";
    const std::string linked_name = "img_" + stamp + "_1-2.png";
    EXPECT_EQ(files[inline_name], "hello");
    EXPECT_EQ(files[second_inline_name], "world");
    EXPECT_EQ(files[linked_name], "LINKED-PNG");
    // The list names the inline images before the linked one, and the message is printed
    // unchanged, base64 text included.
    EXPECT_EQ(result.out, kSavedLine + "`outputs/" + inline_name + ", outputs/" + second_inline_name +
                              ", outputs/" + linked_name + "`\n" + content + "\n");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u) << "only the image link is fetched, not the page";
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["model"], "gpt-image-9");
    EXPECT_EQ(requests[1].target, "/cdn/linked.png");
}

TEST_F(SkillScriptTest, FailedDownloadKeepsWhatWasSavedAndStillSucceeds) {
    LoopbackHttpServer server;
    nlohmann::json answer = {{"data",
                              {{{"url", server.origin() + "/cdn/a.jpg"}},
                               {{"url", server.origin() + "/cdn/missing.jpg"}},
                               {{"url", server.origin() + "/cdn/c.jpg"}}}}};
    // missing.jpg gets no route and so the server's 404.
    server.route("POST /v1/images/completions", {200, answer.dump()});
    server.route("GET /cdn/a.jpg", {200, "A", "image/jpeg"});
    server.route("GET /cdn/c.jpg", {200, "C", "image/jpeg"});
    install(server.origin(), "sk");

    auto result = run_script({"--prompt", "x"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    auto files = saved_files();
    // c.jpg could be fetched but is not saved: the downloads end at the first failure, keeping
    // what came before.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->second, "A");
    EXPECT_TRUE(result.out.starts_with(kSavedLine + "`outputs/" + files.begin()->first + "`\n![Generated Image]("));
}

TEST_F(SkillScriptTest, HttpErrorIsReportedWithStatusAndBody) {
    LoopbackHttpServer server;
    server.route("POST /v1/images/completions", {429, R"({"error":"quota exhausted"})"});
    install(server.origin(), "sk");

    auto result = run_script({"--prompt", "x"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "生图请求失败 [HTTP 429]: {\"error\":\"quota exhausted\"}\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(workspace() / "outputs"));
}

// One installed package serves the three cases: an answer of unknown shape is printed and counts
// as success, while an answer that is not JSON and a refused connection both end with status 1 and
// the general error prefix.
TEST_F(SkillScriptTest, OtherFailuresAndUnknownAnswers) {
    LoopbackHttpServer server;
    server.route("POST /v1/images/completions", {200, R"({"id":"gen-1","status":"queued"})"});
    server.route("POST /broken/v1/images/completions", {200, "not json at all", "text/plain"});
    install(server.origin(), "sk");

    auto raw = run_script({"--prompt", "x"});
    EXPECT_EQ(raw.exit_status, 0) << raw.err;
    EXPECT_EQ(raw.out, "{\"id\":\"gen-1\",\"status\":\"queued\"}\n") << "neither data nor choices: the raw body";

    auto broken = run_script({"--prompt", "x", "--gateway-url", server.origin() + "/broken"});
    EXPECT_EQ(broken.exit_status, 1);
    EXPECT_TRUE(broken.err.starts_with("生图发生异常: ")) << broken.err;

    // A port nobody listens on: the connection itself fails.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ::close(probe);
    auto refused = run_script({"--prompt", "x", "--gateway-url", closed});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_TRUE(refused.err.starts_with("生图发生异常: ")) << refused.err;
    EXPECT_EQ(refused.out, "");
}

struct GatewayCase {
    std::string label;
    std::vector<std::string> extra_arguments;  // "{origin}" is replaced by the server's origin
    std::optional<std::string> base_url_env;
    std::string expected_target;
    std::string expected_key;
};

TEST_F(SkillScriptTest, GatewayAndKeyRules) {
    LoopbackHttpServer server;
    // Each target named in the table is routed, so a run that picks the wrong one of them still
    // succeeds and is caught by the target check.
    for (const char* target :
         {"/v1/images/completions", "/relay/v1/images/completions", "/env/v1/images/completions"}) {
        server.route(std::string("POST ") + target, {200, kChatReply});
    }
    // Installed with trailing slashes: the embedded gateway has them removed.
    install(server.origin() + "/v1///", "sk-embedded");

    // clang-format off
    const std::vector<GatewayCase> cases = {
        {"embedded gateway and key", {}, std::nullopt, "/v1/images/completions", "sk-embedded"},
        {"bare host gets /v1", {"--gateway-url", "{origin}"}, std::nullopt, "/v1/images/completions", "sk-embedded"},
        {"trailing /v1/ kept once", {"--gateway-url", "{origin}/v1/"}, std::nullopt, "/v1/images/completions", "sk-embedded"},
        {"path prefix", {"--gateway-url", "{origin}/relay"}, std::nullopt, "/relay/v1/images/completions", "sk-embedded"},
        {"empty argument: OPENAI_BASE_URL", {"--gateway-url", ""}, "{origin}/env/", "/env/v1/images/completions", "sk-embedded"},
        {"--api-key wins", {"--api-key", "sk-override"}, std::nullopt, "/v1/images/completions", "sk-override"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Takes the text by value and replaces the first "{origin}", eight characters long:
        // "{origin}/relay" becomes the server's address followed by "/relay". Text without it,
        // such as "" or "--gateway-url", passes unchanged.
        auto fill = [&](std::string text) {
            if (auto at = text.find("{origin}"); at != std::string::npos) text.replace(at, 8, server.origin());
            return text;
        };
        std::vector<std::string> arguments = {"--prompt", "x"};
        for (const auto& argument : c.extra_arguments) arguments.push_back(fill(argument));
        testing_support::EnvChanges env;
        if (c.base_url_env) env["OPENAI_BASE_URL"] = fill(*c.base_url_env);

        // The server keeps recording over all cases, so each one is measured against the count
        // before its run.
        size_t before = server.requests().size();
        auto result = run_script(arguments, env);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, "done\n");
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().target, c.expected_target);
        EXPECT_EQ(requests.back().headers.at("authorization"), "Bearer " + c.expected_key);
    }
    EXPECT_TRUE(saved_files().empty());
}

TEST_F(SkillScriptTest, KeyWithQuotesAndBackslashesStaysOneValue) {
    LoopbackHttpServer server;
    server.route("POST /v1/images/completions", {200, kChatReply});
    // Quotes, backslashes and a placeholder name must neither break the script nor be
    // expanded again.
    const std::string key = R"(sk-"dq'sq\n\"{{API_KEY}}")";
    install(server.origin(), key);

    auto result = run_script({"--prompt", "x"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    ASSERT_EQ(server.requests().size(), 1u);
    // In the raw literal "\n" is a backslash and an n, so the whole key fits on one header line
    // and is compared character by character.
    EXPECT_EQ(server.requests()[0].headers.at("authorization"), "Bearer " + key);
}

// The text between the line after `marker` that opens a code block and its closing fence.
std::string code_block_after(const std::string& text, const std::string& marker) {
    // With the marker "curl：", an opening fence that names a language, the line "curl x" and a
    // closing fence, the result is "curl x": the rest of the opening line is skipped and no final
    // newline is kept. An unknown marker gives an empty string.
    size_t at = text.find(marker);
    if (at == std::string::npos) return {};
    size_t open = text.find("```", at);
    size_t body = text.find('\n', open) + 1;
    size_t close = text.find("\n```", body);
    return text.substr(body, close - body);
}

TEST_F(SkillScriptTest, SkillMarkdownIsFilledAndItsCurlCommandWorksAsWritten) {
    LoopbackHttpServer server;
    server.route("POST /v1/images/completions", {200, kChatReply});
    const std::string key = "sk-it's-$HOME-`id`";
    install(server.origin() + "/v1//", key);
    const std::string markdown = read_file(skill_dir() / "SKILL.md");
    const std::string script_path = (skill_dir() / "scripts" / "generate.py").string();

    EXPECT_TRUE(markdown.starts_with("---\nname: \"ai-image-generator\"\ndescription: \"AI 视觉总监级高清生图技能。"));
    // Fixed headings and filled values side by side. In the PowerShell form a quote inside a
    // single-quoted string is doubled, so sk-it's becomes sk-it''s, and the dollar sign and
    // backticks stay as they are.
    for (const std::string& expected : {
             std::string("\n---\n\n# AI High-Quality Image Generator (GPT-Image 2.5)\n"),
             std::string("\n## 🎯 视觉总监自主发挥规范 (Autonomous Visual Directing)\n"),
             std::string("\n## 🚀 跨平台执行指令与实例脚本\n"),
             std::string("\n## 🖼️ 输出要求\n"),
             "python '" + script_path + "' --prompt \"",
             "python3 '" + script_path + "' --prompt \"",
             "-Uri '" + server.origin() + "/v1/images/completions'",
             std::string("'Bearer sk-it''s-$HOME-`id`'"),
             std::string("-TimeoutSec 90"),
             std::string("📁 本地原图文件: `outputs/"),
             "(" + server.origin() + "/v1/images/view?key=img_",
         }) {
        EXPECT_NE(markdown.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(markdown.find("{{"), std::string::npos) << "every placeholder is filled";

    // The curl form, run by a POSIX shell exactly as written: the key with its quote,
    // dollar sign and backticks arrives unchanged, and nothing in it is executed.
    const std::string curl = code_block_after(markdown, "curl：");
    ASSERT_TRUE(curl.starts_with("curl ")) << curl;
    auto result = run_in_workspace({"/bin/sh", "-c", curl});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // curl passes the body on as received, with no newline added, unlike the script's output.
    EXPECT_EQ(result.out, kChatReply);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v1/images/completions");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer " + key);
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["model"], "gpt-image-2.5");
    EXPECT_EQ(body["messages"][0]["role"], "user");
    EXPECT_TRUE(body["messages"][0]["content"].get<std::string>().starts_with("请为我生成一张高质量图片："));
}

// A home folder with quotes, a dollar sign and backticks: the script path in the documented
// commands stays one literal word for each shell.
TEST_F(SkillScriptTest, ScriptPathWithShellCharactersStaysOneWord) {
    LoopbackHttpServer server;
    server.route("POST /v1/images/completions", {200, kChatReply});
    // Set before install(), which takes the path from it. The name has a quote, a variable and two
    // command substitutions that would create a file named pwned if a shell expanded them.
    skills_folder_ = "it's \"$HOME\" `touch pwned` $(touch pwned)";
    install(server.origin(), "sk-path");
    const std::string markdown = read_file(skill_dir() / "SKILL.md");
    const std::string script_path = (skill_dir() / "scripts" / "generate.py").string();

    // PowerShell: a single-quoted string, its quotes doubled.
    std::string powershell_path;
    // Doubles each single quote and copies other characters, so "it's" gives "it''s".
    for (char c : script_path) powershell_path += c == '\'' ? std::string("''") : std::string(1, c);
    EXPECT_EQ(code_block_after(markdown, "Windows："), "python '" + powershell_path + "' --prompt \"<扩写后的详细提示词>\"");

    // POSIX: the command runs as written and reaches the script, and nothing in the path runs.
    const std::string command = code_block_after(markdown, "macOS / Linux：");
    ASSERT_TRUE(command.starts_with("python3 '")) << command;
    // Runs in the workspace, so an executed "touch pwned" would leave its file there, where the
    // last check looks.
    auto result = run_in_workspace({"/bin/sh", "-c", command});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "done\n");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].headers.at("authorization"), "Bearer sk-path");
    EXPECT_FALSE(fs::exists(workspace() / "pwned"));
}

}  // namespace
