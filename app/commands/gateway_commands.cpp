// The relay's rows. Start and stop answer the relay's status as it is afterwards. All run on the
// task pool: the relay is safe from any thread, a stop may wait for open streams to unwind and
// the network check waits for the network.
#include "app/commands/gateway_commands.hpp"

#include "app/commands/reply_mapping.hpp"
#include "clients/gateway/gateway_diagnostics.hpp"
#include "clients/gateway/relay.hpp"

namespace app {
namespace {

using namespace replies;
using Kind = ArgKind;
using clients::gateway::GatewaySettings;

constexpr std::string_view kNoRelay =
    "本地代理网关只在桌面程序运行期间存在，命令行无法启动它";
constexpr std::string_view kPortRange = "请输入合法的端口号 (1024 - 65535)";

}  // namespace

void append_gateway_rows(std::vector<CommandRow>& rows) {
    rows.push_back({"gateway_start",
                    {record_arg<GatewaySettings>("settings")},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext& context) -> Result {
                        if (context.relay == nullptr) return std::unexpected(std::string(kNoRelay));
                        const auto settings = args.record<GatewaySettings>("settings");
                        if (settings.port <= 1024) return std::unexpected(std::string(kPortRange));
                        return transform(context.relay->start(settings), as_reply);
                    }});
    rows.push_back({"gateway_stop", {}, RunsOn::TaskPool, [](const Arguments&, CommandContext& context) -> Result {
                        if (context.relay == nullptr) return Reply(clients::gateway::GatewayStatus{});
                        return Reply(context.relay->stop());
                    }});
    rows.push_back({"gateway_status", {}, RunsOn::TaskPool, [](const Arguments&, CommandContext& context) -> Result {
                        if (context.relay == nullptr) return Reply(clients::gateway::GatewayStatus{});
                        return Reply(context.relay->status());
                    }});
    rows.push_back({"gateway_diagnostics",
                    {record_arg<GatewaySettings>("settings"), {"brandId", Kind::OptionalText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return Reply(clients::gateway::run_gateway_diagnostics(args.record<GatewaySettings>("settings"),
                                                                               args.optional_text("brandId")));
                    }});
}

}  // namespace app
