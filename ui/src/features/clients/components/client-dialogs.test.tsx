// The client centre's dialogs as a user sees them, against a recording fake of the shell:
// the neutral state before detection, the rows after it, the per-row busy label, the Codex
// preview's switch and repair (a read older than the user's flip is dropped), and the image
// skill per client (a running row or a launching client stays locked across tab switches; an
// install ends the background sync's pause after a restore).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { AppStoreProvider, type AppStore } from '@/stores/app-store';
import { fakeShell, type ShellHandler } from '@/test/fake-shell';
import { quietStore } from '@/test/quiet-store';
import type { PlanRecord } from '@/types/account';
import type { DetectedClientInfo } from '@/types/native';
import { useStartupDetection } from '../hooks/use-startup-detection';
import { ImagePlanDialog } from './image-plan-dialog';
import { LaunchDialog } from './launch-dialog';

afterEach(cleanup);
beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

const textPlan: PlanRecord = {
  id: 'month_pro',
  planName: 'PLUS 旗舰月卡',
  periodType: 'month',
  active: true,
  isExpired: false,
  apiKey: 'sk-month',
  modality: 'text',
  supportedModels: [{ id: 'gpt-6-sol', name: 'GPT-6 Sol', provider: 'OpenAI', contextWindow: '256k', status: 'idle' }],
};
const imagePlan: PlanRecord = { ...textPlan, id: 'image_pack', planName: '生图套餐', modality: 'image', apiKey: "sk-img'x", supportedModels: [] };

function record(id: string, extra: Partial<DetectedClientInfo> = {}): DetectedClientInfo {
  return { id, name: id, installed: true, install_path: `/opt/${id}`, version: null, is_running: false, config_path: null, download_url: '', source: 'standard_path', ...extra };
}

const detection = () => [
  record('codex', { version: '0.50.0', source: 'running_process', is_running: true }),
  record('claude', { installed: false, install_path: null, source: null }),
  record('opencode', { install_path: null, source: 'protocol_fallback' }),
  record('hermes'),
  record('clawbot'),
];

/** The dialogs as the frame mounts them, with its start-up detection. */
function Dialogs() {
  useStartupDetection();
  return (
    <>
      <LaunchDialog />
      <ImagePlanDialog />
    </>
  );
}

function renderDialogs(handlers: Record<string, ShellHandler>) {
  const calls = fakeShell(handlers);
  const store: AppStore = quietStore();
  store.setState({ plans: [imagePlan, textPlan] });
  render(
    <AppStoreProvider store={store}>
      <Dialogs />
    </AppStoreProvider>,
  );
  return { calls, store };
}

describe('launch dialog', () => {
  it('shows a neutral state until detection answers, then the detected rows', async () => {
    let answer: (value: DetectedClientInfo[]) => void = () => undefined;
    const { calls, store } = renderDialogs({ detect_installed_clients: () => new Promise((resolve) => (answer = resolve)) });
    await vi.waitFor(() => expect(calls.map((c) => c.command)).toEqual(['detect_installed_clients']));
    act(() => store.getState().openLaunchModal('image_pack'));

    const dialog = screen.getByTestId('launch-dialog');
    expect(within(dialog).getByText('使用: PLUS 旗舰月卡')).toBeTruthy();
    expect(within(dialog).getAllByText('检测中…')).toHaveLength(5);
    expect(dialog.textContent).not.toMatch(/Program Files|v0\.18\.2/);
    expect(within(dialog).queryByTestId('launch-codex')).toBeNull();

    await act(async () => answer(detection()));
    const codex = screen.getByTestId('client-row-codex');
    expect(codex.textContent).toContain('已安装 (0.50.0)');
    expect(codex.textContent).toContain('🔥 运行中进程捕获');
    expect(codex.textContent).toContain('路径: /opt/codex');
    expect(within(codex).getByTestId('launch-codex').textContent).toBe('重新注入并拉起');
    expect(within(codex).getByText('启动预览')).toBeTruthy();
    const claude = screen.getByTestId('client-row-claude');
    expect(claude.textContent).toContain('未检测到本机安装');
    expect(within(claude).getByTestId('download-claude')).toBeTruthy();
    const opencode = screen.getByTestId('client-row-opencode');
    expect(opencode.textContent).toContain('已安装 (OK)');
    expect(opencode.textContent).toContain('未自动匹配到默认路径。你可以：');
    expect(opencode.textContent).not.toMatch(/运行中进程捕获|桌面快捷方式|手动指定路径|系统标准安装/);
    expect(within(screen.getByTestId('client-row-hermes')).getByTestId('launch-hermes').textContent).toBe('⚡ 一键免登启动');
  });

  it.each<[string, ShellHandler]>([
    ['fails', () => {
      throw new Error('ps 无法运行');
    }],
    ['finds nothing', () => []],
    ['answers no list', () => ({ codex: true })],
  ])('a detection that %s shows the failure with a retry in every row', async (_name, failing) => {
    let healthy = false;
    let attempts = 0;
    const { store } = renderDialogs({
      detect_installed_clients: (args) => {
        attempts += 1;
        return healthy ? detection() : failing(args);
      },
    });
    // The start-up pass runs after the first frame; once it has, only presses detect again.
    await vi.waitFor(() => expect(attempts).toBeGreaterThan(0));
    act(() => store.getState().openLaunchModal('month_pro'));
    const dialog = screen.getByTestId('launch-dialog');
    await vi.waitFor(() => expect(within(dialog).getAllByText('检测失败')).toHaveLength(5));
    expect(within(dialog).queryByText('检测中…')).toBeNull();
    const before = attempts;
    healthy = true;
    fireEvent.click(within(screen.getByTestId('client-row-codex')).getByTestId('detection-retry'));
    await vi.waitFor(() => expect(screen.getByTestId('client-row-codex').textContent).toContain('已安装 (0.50.0)'));
    expect(within(dialog).queryByText('检测失败')).toBeNull();
    expect(attempts).toBe(before + 1);
  });

  it('locks only the launching row and relabels it, then closes after the launch', async () => {
    let finish: () => void = () => undefined;
    const { calls, store } = renderDialogs({
      detect_installed_clients: detection,
      inject_client_configuration: () => new Promise((resolve) => (finish = () => resolve([]))),
      launch_client_app: () => 'ok',
    });
    act(() => store.getState().openLaunchModal('month_pro'));
    const hermesButton = await screen.findByTestId('launch-hermes');
    fireEvent.click(hermesButton);
    await vi.waitFor(() => expect(hermesButton.textContent).toBe('配置注入中...'));
    expect((hermesButton as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('launch-clawbot') as HTMLButtonElement).disabled).toBe(false);
    expect((screen.getByTestId('history-hermes') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('history-clawbot') as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(hermesButton);
    await vi.waitFor(() => expect(calls.some((c) => c.command === 'inject_client_configuration')).toBe(true));
    await act(async () => finish());
    await vi.waitFor(() => expect(screen.queryByTestId('launch-dialog')).toBeNull());
    expect(calls.filter((c) => c.command === 'launch_client_app')).toHaveLength(1);
    expect(store.getState().toast?.title).toBe('⚡ 极速启动成功');
  });
});

describe('Codex preview', () => {
  it('reads the 1M switch at opening, saves each flip and repairs with the counts', async () => {
    let repairs = 0;
    const { calls, store } = renderDialogs({
      detect_installed_clients: detection,
      load_codex_quick_config: () => ({ context_window_1m: true, auto_compact_limit: 900000 }),
      save_codex_quick_config: () => true,
      repair_codex_session_visibility: () => {
        repairs += 1;
        if (repairs === 1) return { success: true, message: '', rows: 3, files: 2 };
        throw new Error('state_5.sqlite 被占用');
      },
    });
    act(() => store.getState().openLaunchModal('month_pro'));
    fireEvent.click(await screen.findByText('启动预览'));
    const preview = screen.getByTestId('codex-preview');
    await vi.waitFor(() => expect(within(preview).getByTestId('context-state').textContent).toBe('🚀 1,000,000 Tokens (已启用)'));
    expect(preview.textContent).toContain('provider: zarvo-ai');
    expect(preview.textContent).toMatch(/\d{4}-\d{2}-\d{2} \d{2}:\d{2} UTC/);

    fireEvent.click(within(preview).getByText('还原默认'));
    await vi.waitFor(() => expect(store.getState().toast?.message).toBe('已恢复官方默认上下文窗口'));
    expect(calls.find((c) => c.command === 'save_codex_quick_config')!.args).toEqual({ config: { context_window_1m: false, auto_compact_limit: 900000 } });
    expect(within(preview).getByTestId('context-state').textContent).toBe('跟随官方默认');

    expect(within(preview).getByTestId('repair-state').textContent).toBe('尚未应用');
    fireEvent.click(within(preview).getByText('修复可见性'));
    await vi.waitFor(() => expect(within(preview).getByTestId('repair-result').textContent).toBe('已更新 3 条 state DB 线程记录，2 个历史会话已对齐！'));
    expect(within(preview).getByTestId('repair-state').textContent).toContain('已校正');
    expect(store.getState().toast?.message).toBe('会话可见性修复成功！已更新 3 条 state DB 线程记录，2 个历史会话已对齐！');

    fireEvent.click(within(preview).getByText('修复可见性'));
    await vi.waitFor(() => expect(store.getState().toast?.message).toBe('state_5.sqlite 被占用'));
    expect(store.getState().toast?.title).toBe('⚠️');
  });

  it('shows the switch off when the quick settings cannot be read; the catalogue switch writes nothing', async () => {
    const { calls, store } = renderDialogs({
      detect_installed_clients: detection,
      load_codex_quick_config: () => {
        throw new Error('config.toml 无法解析');
      },
    });
    act(() => store.getState().openLaunchModal());
    fireEvent.click(await screen.findByText('启动预览'));
    const preview = screen.getByTestId('codex-preview');
    await vi.waitFor(() => expect(calls.some((c) => c.command === 'load_codex_quick_config')).toBe(true));
    expect(within(preview).getByTestId('context-state').textContent).toBe('跟随官方默认');
    const before = calls.length;
    fireEvent.click(within(preview).getByRole('switch'));
    expect(within(preview).getByTestId('catalogue-state').textContent).toBe('开启模型管理');
    expect(store.getState().toast?.message).toBe('已关闭外部模型目录，Codex 将跟随官方列表');
    expect(calls.length).toBe(before);
  });
  it('a quick-settings read that lands after the user flipped the switch is dropped', async () => {
    let answerRead: (config: unknown) => void = () => undefined;
    const { store } = renderDialogs({
      detect_installed_clients: detection,
      load_codex_quick_config: () => new Promise((resolve) => (answerRead = resolve)),
      save_codex_quick_config: () => true,
    });
    act(() => store.getState().openLaunchModal('month_pro'));
    fireEvent.click(await screen.findByText('启动预览'));
    const preview = screen.getByTestId('codex-preview');
    fireEvent.click(within(preview).getByText('开启 1M 上下文'));
    await vi.waitFor(() => expect(store.getState().toast?.message).toBe('已开启 1M 大上下文与 900K 自动压缩'));
    await act(async () => answerRead({ context_window_1m: false, auto_compact_limit: null }));
    expect(within(preview).getByTestId('context-state').textContent).toBe('🚀 1,000,000 Tokens (已启用)');
  });
});

describe('image-plan dialog', () => {
  it('checks every client, injects and restores per row with the right inputs and toasts', async () => {
    const ready = new Set(['hermes']);
    const { calls, store } = renderDialogs({
      detect_installed_clients: detection,
      check_image_skill_status: (args) => {
        if (args.clientId === 'clawbot') throw new Error('unreadable');
        return ready.has(String(args.clientId));
      },
      inject_image_skill: (args) => {
        if (args.clientId === 'opencode') throw new Error('无法写入 ~/.config/opencode');
        ready.add(String(args.clientId));
        return ['ok'];
      },
      restore_image_skill: () => ['ok'],
    });
    act(() => store.getState().openImagePlanModal('image_pack'));
    const dialog = screen.getByTestId('image-plan-dialog');
    expect((within(dialog).getByTestId('image-plan-key') as HTMLInputElement).value).toBe("sk-img'x");
    await vi.waitFor(() => expect(screen.getByTestId('skill-row-hermes').dataset.ready).toBe('true'));
    expect(calls.filter((c) => c.command === 'check_image_skill_status').map((c) => c.args.clientId)).toEqual(['codex', 'claude', 'opencode', 'hermes', 'clawbot']);
    expect(screen.getByTestId('skill-row-clawbot').dataset.ready).toBe('false');

    act(() => ['codex', 'opencode'].forEach((id) => store.getState().pauseClientSync(id)));
    fireEvent.click(screen.getByTestId('skill-inject-codex'));
    await vi.waitFor(() => expect(screen.getByTestId('skill-row-codex').dataset.ready).toBe('true'));
    expect(store.getState().syncPausedClientIds).toEqual(['opencode']);
    expect(calls.find((c) => c.command === 'inject_image_skill')!.args).toEqual({
      clientId: 'codex',
      gatewayUrl: 'https://api.zarvo.ai/v1',
      apiKey: "sk-img'x",
      defaultTextModel: 'gpt-6-sol',
    });
    expect(store.getState().toast?.message).toBe('已成功为【Codex Desktop】注入生图技能与配置！');

    fireEvent.click(screen.getByTestId('skill-inject-opencode'));
    await vi.waitFor(() => expect(store.getState().toast?.message).toBe('无法写入 ~/.config/opencode'));
    expect(store.getState().toast?.title).toBe('❌');
    expect(store.getState().syncPausedClientIds).toEqual(['opencode']);

    fireEvent.click(within(screen.getByTestId('skill-row-hermes')).getByText('恢复配置'));
    await vi.waitFor(() => expect(screen.getByTestId('skill-row-hermes').dataset.ready).toBe('false'));
    expect(store.getState().toast?.message).toBe('已为【Hermes Desktop】移除生图技能并恢复配置！');
  });

  it('a plan without a key shows the placeholder, installs nothing and says why', async () => {
    const { calls, store } = renderDialogs({ detect_installed_clients: detection, check_image_skill_status: () => false, inject_image_skill: () => ['ok'] });
    act(() => store.setState({ plans: [{ ...imagePlan, apiKey: '  ' }, textPlan] }));
    act(() => store.getState().openImagePlanModal('image_pack'));
    expect((screen.getByTestId('image-plan-key') as HTMLInputElement).value).toBe('sk-your-image-plan-key');
    fireEvent.click(screen.getByTestId('skill-inject-codex'));
    await vi.waitFor(() => expect(store.getState().toast?.title).toBe('缺少 API 密钥'));
    expect(store.getState().toast).toMatchObject({ type: 'error', clientId: 'codex' });
    expect(calls.map((c) => c.command)).not.toContain('inject_image_skill');
    expect(screen.getByTestId('skill-row-codex').dataset.ready).toBe('false');
  });

  it("locks a launching client's skill buttons, and only that client's", async () => {
    let finish: () => void = () => undefined;
    const { store } = renderDialogs({
      detect_installed_clients: detection,
      check_image_skill_status: (args) => args.clientId === 'hermes',
      inject_client_configuration: () => new Promise((resolve) => (finish = () => resolve([]))),
      launch_client_app: () => 'ok',
    });
    act(() => store.getState().openImagePlanModal('image_pack'));
    await vi.waitFor(() => expect(screen.getByTestId('skill-row-hermes').dataset.ready).toBe('true'));
    const skillButtons = (id: string) => within(screen.getByTestId(`skill-row-${id}`)).getAllByRole('button') as HTMLButtonElement[];
    const launch = store.getState().launchClient('hermes');
    await vi.waitFor(() => expect(skillButtons('hermes').map((b) => b.disabled)).toEqual([true, true, true]));
    expect(skillButtons('clawbot').every((b) => !b.disabled)).toBe(true);
    await act(async () => {
      finish();
      await launch;
    });
    expect(skillButtons('hermes').every((b) => !b.disabled)).toBe(true);
  });

  it('keeps a running row locked when the user switches tabs and back', async () => {
    let finishInject: ((value: unknown) => void) | undefined;
    const { store } = renderDialogs({
      detect_installed_clients: detection,
      check_image_skill_status: (args) => args.clientId === 'hermes',
      inject_image_skill: () => new Promise((resolve) => (finishInject = resolve)),
    });
    act(() => store.getState().openImagePlanModal('image_pack'));
    await vi.waitFor(() => expect(screen.getByTestId('skill-row-hermes').dataset.ready).toBe('true'));
    fireEvent.click(screen.getByTestId('skill-inject-codex'));
    const [clientsTab, skillTab] = screen.getAllByRole('tab');
    fireEvent.click(skillTab!);
    fireEvent.click(clientsTab!);
    expect((screen.getByTestId('skill-inject-codex') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('skill-inject-hermes') as HTMLButtonElement).disabled).toBe(false);
    await vi.waitFor(() => expect(finishInject).toBeDefined());
    await act(async () => finishInject!(['ok']));
    await vi.waitFor(() => expect(screen.getByTestId('skill-row-codex').dataset.ready).toBe('true'));
    expect((screen.getByTestId('skill-inject-codex') as HTMLButtonElement).disabled).toBe(false);
  });
});
