// The copyable texts of the image-plan dialog: the skill file for clients without file
// injection, and the same image request as PowerShell, cURL and Python. The key and gateway
// are quoted for each language, so no value can end a string early. The prose and the prompts
// follow the page's language.
import type { ScreenTexts } from '@/i18n/locales/zh-CN.screens';
import { defaultTranslator, type Translator } from '@/i18n/translate';

export const IMAGE_MODEL = 'gpt-image-2.5';

/** The example request's prompt in the language: the fixed prefix and a sample scene. */
export function examplePrompt(t: Translator = defaultTranslator): string {
  return `${t('cockpit.imageSkill.promptPrefix')}${t('cockpit.imageSkill.examplePrompt')}`;
}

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

export function powershellRequest(gatewayUrl: string, apiKey: string, prompt = examplePrompt()): string {
  const endpoint = `${ensureV1(gatewayUrl)}/images/completions`;
  return [
    `$headers = @{ "Authorization" = ${powershellQuote(`Bearer ${apiKey}`)}; "Content-Type" = "application/json" }`,
    `$body = @{ model = "${IMAGE_MODEL}"; messages = @(@{ role = "user"; content = ${powershellQuote(prompt)} }) } | ConvertTo-Json -Depth 5`,
    `$response = Invoke-RestMethod -Method Post -Uri ${powershellQuote(endpoint)} -Headers $headers -Body ([System.Text.Encoding]::UTF8.GetBytes($body)) -TimeoutSec 90`,
    '$response.choices[0].message.content',
  ].join('\n');
}

export function curlRequest(gatewayUrl: string, apiKey: string, prompt = examplePrompt()): string {
  const endpoint = `${ensureV1(gatewayUrl)}/images/completions`;
  return [
    `curl -sS -X POST ${shellQuote(endpoint)} \\`,
    `  -H ${shellQuote(`Authorization: Bearer ${apiKey}`)} \\`,
    `  -H 'Content-Type: application/json' \\`,
    `  -d ${shellQuote(JSON.stringify(requestBody(prompt)))}`,
  ].join('\n');
}

export function pythonRequest(gatewayUrl: string, apiKey: string, prompt = examplePrompt()): string {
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
export function skillMarkdown(gatewayUrl: string, apiKey: string, t: Translator = defaultTranslator): string {
  const base = ensureV1(gatewayUrl);
  const text = (key: keyof ScreenTexts['imageSkill']) => t(`cockpit.imageSkill.${key}`);
  const detailed = text('detailedPrompt');
  const fileName = text('fileName');
  const prompt = `${text('promptPrefix')}${detailed}`;
  return `---
name: ai-image-generator
description: ${text('description')}
---

# AI High-Quality Image Generator (GPT-Image 2.5)

## ${text('rulesTitle')}

- ${text('rule1')}
- ${text('rule2')}
- ${text('rule3')}

## ${text('runTitle')}

${text('preferred')}

\`\`\`bash
python3 scripts/generate.py --prompt "${detailed}"
\`\`\`

${text('fallbackPowershell')}

\`\`\`powershell
${powershellRequest(gatewayUrl, apiKey, prompt)}
\`\`\`

${text('fallbackCurl')}

\`\`\`bash
${curlRequest(gatewayUrl, apiKey, prompt)}
\`\`\`

## ${text('outputTitle')}

- ${text('outputImage')}\`![${text('imageAlt')}](${base}/images/view?key=${fileName})\`
- ${text('outputPath')}\`outputs/${fileName}\`
`;
}
