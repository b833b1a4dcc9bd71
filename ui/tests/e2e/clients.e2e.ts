// The client centre's dialogs in a plain browser (no desktop shell): every native call takes
// its browser fallback, so the texts, copyable texts and simulated flows can be checked here.
import { expect, signIn, test } from './support/fixtures';

// Each flow signs in and walks several dialogs: more than the default per-test budget.
test.describe.configure({ timeout: 90_000 });

test('the launch dialog lists the clients and runs the simulated launch and download', async ({ app }) => {
  await signIn(app);
  await app.getByTestId('plan-launch').click();
  const dialog = app.getByTestId('launch-dialog');
  await expect(dialog.getByRole('heading')).toHaveText('启动桌面客户端');
  await expect(dialog).toContainText('使用: ');
  await expect(dialog.getByTestId('launch-gateway')).toContainText('/v1');
  for (const id of ['codex', 'claude', 'opencode', 'hermes', 'clawbot']) {
    await expect(dialog.getByTestId(`client-row-${id}`)).toBeVisible();
  }
  await expect(dialog.getByTestId('redetect')).toHaveText('🔄 重新全量检测');

  // The download page is answered locally: the tests run offline.
  await app.context().route('https://opencode.ai/**', (route) => route.fulfill({ body: 'download page' }));
  const popup = app.waitForEvent('popup');
  await dialog.getByTestId('download-opencode').click();
  await expect.poll(async () => (await popup).url()).toBe('https://opencode.ai/download');
  await expect(app.getByTestId('toast-title')).toHaveText('正在打开官方下载页面');

  await dialog.getByTestId('launch-hermes').click();
  await expect(dialog.getByTestId('launch-hermes')).toHaveText('配置注入中...');
  await expect(app.getByTestId('toast-title')).toHaveText('⚡ 极速启动成功');
  await expect(app.getByTestId('toast-message')).toHaveText('【Hermes Desktop】已成功拉起，Zarvo AI 专线端点已原子注入，尽情对话！');
  await expect(dialog).toBeHidden();
});

test('the image-plan dialog shows the key, the skill text and the three requests', async ({ app, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await signIn(app);
  await expect(app.getByTestId('plan-card')).toBeVisible();
  const imagePlan = await app.evaluate(() => window.__appStore!.getState().plans.find((plan) => plan.modality === 'image'));
  expect(imagePlan).toBeTruthy();
  await app.getByTestId(`plan-chip-${imagePlan!.id}`).click();
  await app.getByTestId('plan-image').click();

  const dialog = app.getByTestId('image-plan-dialog');
  await expect(dialog).toContainText('图片生成套餐使用指南');
  await expect(dialog).toContainText(`${imagePlan!.planName} · 纯点数无限流通道 · 丰富客户端生态一键注入`);
  await expect(dialog.getByTestId('image-plan-key')).toHaveValue(imagePlan!.apiKey!);
  await dialog.getByTestId('copy-image-key').click();
  await expect(dialog.getByTestId('copy-image-key')).toHaveText('已复制');
  expect(await app.evaluate(() => navigator.clipboard.readText())).toBe(imagePlan!.apiKey);

  await expect(dialog.getByTestId('skill-row-codex')).toContainText('注入 config.toml 环境与 ~/.codex/skills 原生生图技能');
  await expect(dialog.getByTestId('skill-row-hermes')).toContainText('自动在 Hermes Desktop 技能目录注入免依赖生图脚本');
  await dialog.getByTestId('skill-inject-opencode').click();
  await expect(dialog.getByTestId('skill-row-opencode')).toHaveAttribute('data-ready', 'true');
  await expect(dialog.getByTestId('skill-row-opencode')).toContainText('生图技能就绪');
  await expect(app.getByTestId('toast-message')).toHaveText('已成功为【OpenCode Desktop】注入生图技能与配置！');

  await dialog.getByRole('tab', { name: '第三方客户端 (复制 Markdown 技能)' }).click();
  const skill = dialog.getByTestId('skill-text');
  await expect(skill).toContainText('SKILL.md (AI Image Generator)');
  await expect(skill).toContainText('name: ai-image-generator');
  await expect(skill).toContainText('# AI High-Quality Image Generator (GPT-Image 2.5)');
  await skill.getByRole('button', { name: '复制技能 Prompt' }).click();
  await expect(skill.getByRole('button')).toHaveText('已复制技能内容');
  expect(await app.evaluate(() => navigator.clipboard.readText())).toContain(`Bearer ${imagePlan!.apiKey}`);

  await dialog.getByRole('tab', { name: 'API 规格与点数说明' }).click();
  await expect(dialog).toContainText('1 点/张');
  await expect(dialog).toContainText('有效期 1 个月');
  for (const id of ['request-powershell', 'request-curl', 'request-python']) {
    await expect(dialog.getByTestId(id)).toContainText('/v1/images/completions');
  }
  await dialog.getByTestId('request-python').getByRole('button', { name: '复制代码' }).click();
  await expect(dialog.getByTestId('request-python').getByRole('button')).toHaveText('已复制');
  await dialog.getByRole('button', { name: '知道了' }).click();
  await expect(dialog).toBeHidden();
});
