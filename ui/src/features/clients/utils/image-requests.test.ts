// The copyable request texts: the versioned endpoint, and a key that cannot break out of its
// quotes in any of the three languages.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { translate, type Translator } from '@/i18n/translate';
import { isWrongScript } from '@/test/script-check';
import { curlRequest, ensureV1, examplePrompt, powershellRequest, pythonRequest, shellQuote, skillMarkdown } from './image-requests';

describe('ensureV1', () => {
  it.each([
    ['https://gw.example', 'https://gw.example/v1'],
    ['https://gw.example/', 'https://gw.example/v1'],
    ['https://gw.example/v1', 'https://gw.example/v1'],
    ['https://gw.example/v1/', 'https://gw.example/v1'],
  ])('%s → %s', (input, expected) => expect(ensureV1(input)).toBe(expected));
});

describe('request texts', () => {
  const hostile = "sk-a'b\"c$(touch /tmp/x)`id`";

  it('a shell-quoted value reads back unchanged through a real shell', () => {
    const echoed = execFileSync('/bin/sh', ['-c', `printf %s ${shellQuote(hostile)}`]).toString();
    expect(echoed).toBe(hostile);
  });

  it('each request posts the model to the versioned endpoint with the key as bearer', () => {
    const texts = [powershellRequest('https://gw.example', 'sk-1'), curlRequest('https://gw.example', 'sk-1'), pythonRequest('https://gw.example', 'sk-1')];
    for (const text of texts) {
      expect(text).toContain('https://gw.example/v1/images/completions');
      expect(text).toContain('Bearer sk-1');
      expect(text).toContain('gpt-image-2.5');
      expect(text).toContain('请为我生成一张高质量图片：');
    }
    expect(texts[0]).toContain('-TimeoutSec 90');
    expect(texts[2]).toContain('timeout=90');
    expect(texts[2]).toContain('["choices"][0]["message"]["content"]');
  });

  it('the cURL request sends the JSON body and the key exactly, whatever they hold', () => {
    const command = curlRequest('https://gw.example', hostile).replace(/^curl /, "printf '%s\\n' ");
    const words = execFileSync('/bin/sh', ['-c', command.replace(/\\\n/g, '')]).toString().split('\n');
    expect(words).toContain(`Authorization: Bearer ${hostile}`);
    const body = JSON.parse(words[words.indexOf('-d') + 1]!);
    expect(body).toEqual({ model: 'gpt-image-2.5', messages: [{ role: 'user', content: expect.stringMatching(/^请为我生成一张高质量图片：/) }] });
  });

  it('the PowerShell and Python strings double or escape the quotes they use', () => {
    expect(powershellRequest('https://gw', "k'1")).toContain("'Bearer k''1'");
    expect(pythonRequest('https://gw', 'k"1')).toContain('"Bearer k\\"1"');
  });

  it('the skill text names the skill, the script, both fallbacks and the view address', () => {
    const text = skillMarkdown('https://gw.example', 'sk-1');
    expect(text).toMatch(/^---\nname: ai-image-generator\ndescription: .+\n---\n/);
    expect(text).toContain('# AI High-Quality Image Generator (GPT-Image 2.5)');
    expect(text).toContain('scripts/generate.py');
    expect(text).toContain('Invoke-RestMethod');
    expect(text).toContain("curl -sS -X POST 'https://gw.example/v1/images/completions'");
    expect(text).toContain('https://gw.example/v1/images/view?key=');
    expect(text).toContain('outputs/');
  });

  it.each(['en-US', 'zh-TW'] as const)('in %s the skill text and the requests are written in that language', (locale) => {
    const t: Translator = (key, params) => translate(key, locale, params);
    const texts = [skillMarkdown('https://gw.example', 'sk-1', t), curlRequest('https://gw.example', 'sk-1', examplePrompt(t))];
    expect(texts.filter((text) => isWrongScript(text, locale))).toEqual([]);
    expect(texts[0]).toContain('# AI High-Quality Image Generator (GPT-Image 2.5)');
  });

  it('the Chinese requests keep the fixed prompt prefix', () => {
    expect(pythonRequest('https://gw', 'k')).toContain('"content": "请为我生成一张高质量图片：');
  });
});
