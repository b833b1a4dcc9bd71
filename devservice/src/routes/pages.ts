// The markup of the service's own small pages and pictures: the brand mark, the terms and
// privacy pages and the live-chat page. Every inserted text is escaped.

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (character) => `&#${character.charCodeAt(0)};`);
}

export function logoSvg(theme: "light" | "dark"): string {
  const [from, to] = theme === "light" ? ["#4f46e5", "#06b6d4"] : ["#818cf8", "#22d3ee"];
  return `<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128" role="img" aria-label="Zarvo AI">
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${from}"/><stop offset="1" stop-color="${to}"/></linearGradient></defs>
  <rect x="4" y="4" width="120" height="120" rx="28" fill="url(#g)"/>
  <path d="M38 40h52l-40 48h40" fill="none" stroke="#fff" stroke-width="12" stroke-linecap="round" stroke-linejoin="round"/>
  <circle cx="96" cy="34" r="7" fill="#fff" opacity="0.85"/>
</svg>
`;
}

const LEGAL_SECTIONS = {
  terms: {
    title: "用户服务协议",
    intro: "欢迎使用 {brand}。本协议是您与 {company} 之间就使用 {brand} 中转服务及桌面客户端所订立的协议。",
    sections: [
      ["1. 服务范围与 5h 配额", "套餐额度按 5 小时滑动窗口计算：每次请求的消耗在 5 小时后自动释放。周度与月度总额度按套餐说明另行计算。"],
      ["2. 账户与凭证规范", "每个套餐拥有一把专属 API Key，仅限本人使用。请妥善保管登录密码与 API Key，发现泄露请立即在客户端重置。"],
      ["3. 合规使用与严禁行为", "禁止利用本服务从事违法活动、批量注册、转售密钥或对上游模型发起滥用请求。"],
      ["4. 虚拟商品政策与免责", "套餐与卡密属于虚拟商品，开通后不支持无理由退款。因上游模型服务中断造成的影响，我们将以顺延套餐时长的方式补偿。"],
    ],
  },
  privacy: {
    title: "隐私政策",
    intro: "{brand} 不保存您的代码、提示词或模型回复内容。本政策说明 {company} 如何处理为提供服务所必需的少量数据。",
    sections: [
      ["1. 收集的数据范围", "账户邮箱、套餐与订单记录、每次请求的模型名称、Token 数量、耗时与状态码。"],
      ["2. 传输与加密保护", "客户端与服务之间的全部通信均经 TLS 加密；密码以加盐哈希形式保存。"],
      ["3. 严禁出售与共享边界", "我们不会出售您的任何数据；仅在法律要求时向有权机关提供必要信息。"],
      ["4. 用户权利与注销", "您可随时联系客服导出或删除账户数据，注销后相关记录将在 30 天内清除。"],
    ],
  },
} as const;

export function legalPage(kind: keyof typeof LEGAL_SECTIONS, brand: string, company: string): string {
  const page = LEGAL_SECTIONS[kind];
  const fill = (text: string) => escapeHtml(text.replaceAll("{brand}", brand).replaceAll("{company}", company));
  const sections = page.sections.map(([heading, body]) => `<h2>${fill(heading)}</h2><p>${fill(body)}</p>`).join("\n");
  return `<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${fill(`{brand} ${page.title}`)}</title>
<style>body{font-family:system-ui,sans-serif;max-width:720px;margin:40px auto;padding:0 20px;color:#0f172a;line-height:1.7}h1{font-size:1.6rem}h2{font-size:1.1rem;margin-top:1.6em}p{color:#334155}</style>
</head><body><h1>${fill(`{brand} ${page.title}`)}</h1><p>${fill(page.intro)}</p>
${sections}
</body></html>
`;
}

// A self-contained chat window answering from a few canned replies, standing in for the
// operator's live-chat widget.
export function chatPage(brand: string): string {
  const name = escapeHtml(brand);
  return `<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${name} 在线客服</title>
<style>
*{box-sizing:border-box}body{margin:0;font-family:system-ui,sans-serif;background:#f8fafc;color:#0f172a;display:flex;flex-direction:column;height:100vh}
header{padding:12px 16px;background:#4f46e5;color:#fff;font-weight:600}
#log{flex:1;overflow:auto;padding:16px;display:flex;flex-direction:column;gap:10px}
.msg{max-width:75%;padding:8px 12px;border-radius:12px;white-space:pre-wrap;line-height:1.5}
.agent{background:#fff;border:1px solid #e2e8f0;align-self:flex-start}.me{background:#4f46e5;color:#fff;align-self:flex-end}
form{display:flex;gap:8px;padding:12px;border-top:1px solid #e2e8f0;background:#fff}
input{flex:1;padding:8px 10px;border:1px solid #cbd5e1;border-radius:8px;font:inherit}button{padding:8px 16px;border:0;border-radius:8px;background:#4f46e5;color:#fff;font:inherit}
</style></head><body>
<header>${name} 在线客服 · 本地演示</header>
<div id="log" aria-live="polite"></div>
<form id="form"><input id="text" autocomplete="off" placeholder="请输入您的问题…" aria-label="消息"><button>发送</button></form>
<script>
const brand = ${JSON.stringify(brand).replace(/</g, "\\u003c")};
const log = document.getElementById("log");
const say = (text, who) => { const div = document.createElement("div"); div.className = "msg " + who; div.textContent = text; log.appendChild(div); log.scrollTop = log.scrollHeight; };
const answers = [
  [/401|鉴权|key/i, "请确认 Base URL 以 /v1 结尾，并使用套餐卡片上的专属密钥（以 sk-zv- 开头）。"],
  [/额度|配额|quota/i, "5 小时额度是滑动窗口：每次请求的消耗在 5 小时后自动释放，也可在套餐卡片上按缺口比例补满。"],
  [/卡密|兑换|充值/i, "在套餐商城或资金流水页输入 16 位卡密即可核销，余额卡密直接充入钱包。"],
];
const params = new URLSearchParams(location.search);
say("您好，我是 " + brand + " 客服小助手" + (params.get("externalUserId") && params.get("externalUserId") !== "guest" ? "，已识别您的账户" : "") + "。请问有什么可以帮您？", "agent");
document.getElementById("form").addEventListener("submit", (event) => {
  event.preventDefault();
  const input = document.getElementById("text");
  const text = input.value.trim();
  if (!text) return;
  say(text, "me");
  input.value = "";
  const match = answers.find(([pattern]) => pattern.test(text));
  setTimeout(() => say(match ? match[1] : "收到，工程师会尽快回复您。演示环境中也可以查看设置页的社群联系方式。", "agent"), 400);
});
</script>
</body></html>
`;
}
