// The copyable texts of the image-plan dialog: the skill file for clients without file
// injection, and the same image request as PowerShell, cURL and Python. The key and gateway
// are quoted for each language, so no value can end a string early.
export const IMAGE_MODEL = 'gpt-image-2.5';
export const IMAGE_PROMPT_PREFIX = '请为我生成一张高质量图片：';
const EXAMPLE_PROMPT = `${IMAGE_PROMPT_PREFIX}一只在霓虹雨夜街头撑伞的橘猫，电影感光影，35mm 镜头`;

/** The gateway with a `/v1` suffix: image requests go to the versioned API. */
export function ensureV1(gatewayUrl: string): string {
  const clean = gatewayUrl.trim().replace(/\/+$/, '');
  return clean.endsWith('/v1') ? clean : `${clean}/v1`;
}

/** A POSIX shell single-quoted word. */
export function shellQuote(value: string): string {
  return `'${value.split("'").join(`'\\''`)}'`;
}

/** A PowerShell single-quoted (verbatim) string. */
export function powershellQuote(value: string): string {
  return `'${value.split("'").join("''")}'`;
}

/** A Python string literal (JSON string syntax is valid Python for any text). */
export function pythonQuote(value: string): string {
  return JSON.stringify(value);
}

const requestBody = (prompt: string) => ({ model: IMAGE_MODEL, messages: [{ role: 'user', content: prompt }] });

export function powershellRequest(gatewayUrl: string, apiKey: string, prompt = EXAMPLE_PROMPT): string {
  const endpoint = `${ensureV1(gatewayUrl)}/images/completions`;
  return [
    `$headers = @{ "Authorization" = ${powershellQuote(`Bearer ${apiKey}`)}; "Content-Type" = "application/json" }`,
    `$body = @{ model = "${IMAGE_MODEL}"; messages = @(@{ role = "user"; content = ${powershellQuote(prompt)} }) } | ConvertTo-Json -Depth 5`,
    `$response = Invoke-RestMethod -Method Post -Uri ${powershellQuote(endpoint)} -Headers $headers -Body ([System.Text.Encoding]::UTF8.GetBytes($body)) -TimeoutSec 90`,
    '$response.choices[0].message.content',
  ].join('\n');
}

export function curlRequest(gatewayUrl: string, apiKey: string, prompt = EXAMPLE_PROMPT): string {
  const endpoint = `${ensureV1(gatewayUrl)}/images/completions`;
  return [
    `curl -sS -X POST ${shellQuote(endpoint)} \\`,
    `  -H ${shellQuote(`Authorization: Bearer ${apiKey}`)} \\`,
    `  -H 'Content-Type: application/json' \\`,
    `  -d ${shellQuote(JSON.stringify(requestBody(prompt)))}`,
  ].join('\n');
}

export function pythonRequest(gatewayUrl: string, apiKey: string, prompt = EXAMPLE_PROMPT): string {
  const endpoint = `${ensureV1(gatewayUrl)}/images/completions`;
  return [
    'import requests',
    '',
    'response = requests.post(',
    `    ${pythonQuote(endpoint)},`,
    '    headers={',
    `        "Authorization": ${pythonQuote(`Bearer ${apiKey}`)},`,
    '        "Content-Type": "application/json",',
    '    },',
    `    json={"model": "${IMAGE_MODEL}", "messages": [{"role": "user", "content": ${pythonQuote(prompt)}}]},`,
    '    timeout=90,',
    ')',
    'response.raise_for_status()',
    'print(response.json()["choices"][0]["message"]["content"])',
  ].join('\n');
}

/** The skill file for clients that take a pasted skill: same layout as the installed one. */
export function skillMarkdown(gatewayUrl: string, apiKey: string): string {
  const base = ensureV1(gatewayUrl);
  const prompt = `${IMAGE_PROMPT_PREFIX}<扩写后的详细提示词>`;
  return `---
name: ai-image-generator
description: AI 高清生图技能。用户想要任何画面（图片、海报、插画、头像、壁纸、角色设计等）时使用：先把需求扩写成专业的视觉描述，再调用生图接口，并以 Markdown 大图展示结果。
---

# AI High-Quality Image Generator (GPT-Image 2.5)

## 提示词扩写规则

- 不要原样转发用户的简短描述，先扩写：主体与神态、光影与氛围、镜头与构图、画面风格。
- 角色设计需要多视图时，保持各视图的造型、配色与比例一致。
- 在同一轮回答中直接生成，不要反复向用户确认。

## 执行方式

首选：运行技能自带的生图脚本

\`\`\`bash
python3 scripts/generate.py --prompt "<扩写后的详细提示词>"
\`\`\`

备用（无法运行脚本时，免依赖）：PowerShell 原生请求

\`\`\`powershell
${powershellRequest(gatewayUrl, apiKey, prompt)}
\`\`\`

备用（无法运行脚本时，免依赖）：cURL 请求

\`\`\`bash
${curlRequest(gatewayUrl, apiKey, prompt)}
\`\`\`

## 输出要求

- 在回答中用 Markdown 大图展示结果：\`![生成的图片](${base}/images/view?key=<图片文件名>)\`
- 同时写明图片在本地的保存路径：\`outputs/<图片文件名>\`
`;
}
