// Every screen and dialog, drawn in English and in Traditional Chinese against the relay
// stand-in's demo account, shows no text in the wrong script: no Chinese at all in English, no
// Simplified-only character in Traditional Chinese. What the service sent (plan names, order
// summaries, notices) and what the core answered is shown as sent and cut out first. The
// toasts and alerts that the walk raises are checked with the screens.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { startDevservice, type RunningService } from '../../tests/e2e/support/devservice';
import { resetLocaleState } from '@/i18n/locale-state';
import { StorageKeys } from '@/lib/storage';
import type { AppStore, TabId } from '@/stores/app-store';
import { fakeShell } from '@/test/fake-shell';
import { detected } from '@/test/client-fixtures';
import { isWrongScript, ownPart, serviceStringsForCut, type CheckedLocale } from '@/test/script-check';
import type { ConfigSnapshot } from '@/types/native';
import { App } from './app';

// What the walk must have shown, so that a screen that stopped opening cannot pass unseen.
const LANDMARKS = [
  'plans-signed-out', 'analytics-offline', 'transactions-signed-out', 'auth-dialog', 'terms-view',
  'plan-card', 'image-credits', 'model-list', 'api-key-dialog', 'redeem-dialog', 'renew-dialog', 'quota-reset-dialog',
  'config-history', 'diagnostics-dialog', 'support-dialog', 'image-plan-dialog', 'skill-text', 'request-curl',
  'launch-dialog', 'codex-preview', 'toast', 'update-dialog', 'notification-popup', 'store-screen', 'checkout-page',
  'transactions-screen', 'recharge-screen', 'analytics-screen', 'request-log', 'notifications-screen', 'settings-screen',
  'live-chat-screen', 'renew-error', 'reset-result',
];

const DEMO = { email: 'demo@example.com', password: 'zarvo-demo-2026' };
// Texts the fake core answers with, in the core's own language: shown as sent.
const CORE_MESSAGE = '注入失败：配置文件被占用';

let service: RunningService;

beforeAll(async () => {
  // A newer release than the page's, so the update dialog is offered too.
  service = await startDevservice({ latestVersion: 'v99.0.0' });
}, 60_000);
afterAll(async () => service?.stop());
afterEach(cleanup);

/** Records every string of every reply of the stand-in, so that its data can be cut out. */
function recordServiceStrings(into: Set<string>): void {
  const realFetch = globalThis.fetch;
  const collect = (value: unknown): void => {
    if (typeof value === 'string') {
      into.add(value);
      // A multi-line text (release notes) may be shown one line per element.
      for (const line of value.split('\n')) if (line.trim()) into.add(line.trim());
    }
    else if (Array.isArray(value)) value.forEach(collect);
    else if (value && typeof value === 'object') Object.values(value).forEach(collect);
  };
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const response = await realFetch(input, init);
    const url = input instanceof Request ? input.url : String(input);
    if (url.startsWith(service.origin)) {
      try {
        collect(JSON.parse(await response.clone().text()));
      } catch {
        // Not JSON (an installer image): nothing shown from it.
      }
    }
    return response;
  });
}

const snapshot: ConfigSnapshot = {
  id: '20261215T101500-000002',
  created_at: '2026-12-15T10:15:00.000Z',
  operation: 'inject_client_configuration',
  restores_first_state: true,
  files: [{ path: '/home/u/.codex/config.toml', existed: true, size: 42, first_copy: true }],
};

function desktopShell(): void {
  fakeShell({
    detect_installed_clients: () => [
      detected('codex', { is_running: true }),
      detected('claude'),
      detected('opencode', { installed: false, install_path: null }),
      detected('hermes', { install_path: null, source: 'running_process' }),
    ],
    inject_client_configuration: ({ clientId }) => {
      if (clientId === 'claude') throw new Error(CORE_MESSAGE);
      return ['/home/u/.codex/config.toml'];
    },
    launch_client_app: () => 'ok',
    kill_client_process: () => true,
    load_codex_quick_config: () => ({ context_window_1m: true, auto_compact_limit: 900_000 }),
    repair_codex_session_visibility: () => ({ success: true, message: '', updated_rows: 3, updated_files: 2 }),
    check_image_skill_status: ({ clientId }) => clientId === 'codex',
    list_config_snapshots: () => [snapshot],
    detect_running_client_process: () => null,
  });
}

/** Marked as written in another language (a language's own name in the language menus). */
const inOtherLanguage = (element: Element | null, locale: CheckedLocale) => {
  const marked = element?.closest('[lang]');
  return marked !== null && marked !== undefined && marked !== document.documentElement && marked.getAttribute('lang') !== locale;
};

/** Every text a person can read in the document in its language: text nodes and the readable
 *  attributes. */
function readableTexts(locale: CheckedLocale): string[] {
  const texts: string[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const text = walker.currentNode.textContent?.trim();
    if (text && !inOtherLanguage(walker.currentNode.parentElement, locale)) texts.push(text);
  }
  for (const element of document.body.querySelectorAll('[title],[placeholder],[aria-label],[alt]')) {
    if (inOtherLanguage(element, locale)) continue;
    for (const name of ['title', 'placeholder', 'aria-label', 'alt']) {
      const value = element.getAttribute(name)?.trim();
      if (value) texts.push(value);
    }
  }
  return texts;
}

/** Lets pending requests, lazy chunks and effects finish. */
async function settle(rounds = 6): Promise<void> {
  for (let i = 0; i < rounds; i += 1) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 40));
    });
  }
}

interface Walk {
  store: () => AppStore;
  look: (view: string) => void;
}

const click = async (testId: string) => {
  fireEvent.click(await screen.findByTestId(testId, undefined, { timeout: 5_000 }));
  await settle();
};

/** Opens a tab, looks at it, and clicks through its sub-views one after another. */
async function visitTab(walk: Walk, tab: TabId, testIds: string[] = []) {
  act(() => walk.store().getState().setActiveTab(tab));
  // A screen's chunk loads on its first visit.
  await waitFor(() => expect(screen.getByTestId('main-area').querySelector('[data-testid]')).not.toBeNull(), { timeout: 10_000 });
  await settle();
  walk.look(tab);
  for (const testId of testIds) {
    const element = screen.queryByTestId(testId);
    if (!element) continue;
    fireEvent.click(element);
    await settle(3);
    walk.look(`${tab} → ${testId}`);
  }
}

const tabIdsWith = (prefix: string) =>
  [...document.querySelectorAll(`[data-testid^="${prefix}"]`)].map((element) => element.getAttribute('data-testid')!);

async function walkSignedOut(walk: Walk): Promise<void> {
  walk.look('start, signed out');
  for (const tab of ['plans', 'analytics', 'transactions', 'shop', 'settings', 'notifications', 'support-chat'] as const) await visitTab(walk, tab);
  act(() => walk.store().getState().setActiveModal('auth'));
  await settle();
  walk.look('sign-in dialog');
  await click('auth-tab-register');
  walk.look('registration dialog');
  fireEvent.click(screen.getByTestId('auth-submit'));
  await settle();
  walk.look('registration refused');
  const terms = document.querySelector('[data-testid="auth-dialog"] button.text-primary');
  if (terms) {
    fireEvent.click(terms);
    await settle();
    walk.look('terms');
  }
}

async function walkSignedIn(walk: Walk): Promise<void> {
  await waitFor(() => expect(walk.store().getState().plans.length).toBeGreaterThan(0), { timeout: 10_000 });
  await settle();
  walk.look('start, signed in');

  // The plan card of every plan, with its models expanded.
  act(() => walk.store().getState().setActiveTab('plans'));
  await settle();
  for (const plan of walk.store().getState().plans) {
    await click(`plan-chip-${plan.id}`);
    walk.look(`plan card ${plan.planName}`);
    const toggle = screen.queryByTestId('models-toggle');
    if (toggle) {
      fireEvent.click(toggle);
      await settle(2);
      const testAll = screen.queryByTestId('models-test-all');
      if (testAll) fireEvent.click(testAll);
      await settle(12);
      walk.look(`plan models ${plan.planName}`);
    }
  }

  const state = () => walk.store().getState();
  const month = state().plans.find((plan) => plan.periodType === 'month' && plan.modality === 'text' && !plan.isExpired)!;
  const image = state().plans.find((plan) => plan.modality === 'image')!;

  // What to do inside a dialog so that its results show too: a refused code, a refill.
  const refuseCode = (input: string, submit: string) => async () => {
    fireEvent.change(screen.getByTestId(input), { target: { value: 'NOT-A-CODE-0000' } });
    fireEvent.click(screen.getByTestId(submit));
    await settle(8);
  };
  const steps: Record<string, () => Promise<void>> = {
    redeem: refuseCode('redeem-input', 'redeem-submit'),
    renew: refuseCode('renew-input', 'renew-submit'),
    'reset 5h': async () => {
      fireEvent.click(screen.getByTestId('reset-confirm'));
      await settle(8);
    },
  };
  const dialogs: [string, string, () => void][] = [
    ['api key', 'api-key-dialog', () => state().openApiKeyModal(month.id)],
    ['redeem', 'redeem-dialog', () => state().openWalletDialog({ kind: 'redeem' })],
    ['renew', 'renew-dialog', () => state().openWalletDialog({ kind: 'renew', planId: month.id })],
    ['reset 5h', 'quota-reset-dialog', () => state().openWalletDialog({ kind: 'quota-reset', planId: month.id, quotaType: '5h' })],
    ['reset week', 'quota-reset-dialog', () => state().openWalletDialog({ kind: 'quota-reset', planId: month.id, quotaType: 'week' })],
    ['reset month', 'quota-reset-dialog', () => state().openWalletDialog({ kind: 'quota-reset', planId: month.id, quotaType: 'month' })],
    ['config history', 'config-history', () => state().openConfigHistory('codex')],
    ['diagnostics', 'diagnostics-dialog', () => state().setActiveModal('diagnostics')],
    ['support', 'support-dialog', () => state().setIsContactModalOpen(true)],
  ];
  for (const [name, testId, open] of dialogs) {
    act(open);
    // A dialog's chunk loads the first time it opens.
    await screen.findByTestId(testId, undefined, { timeout: 10_000 });
    await settle();
    walk.look(name);
    const step = steps[name];
    if (step) {
      await step();
      walk.look(`${name}, result`);
    }
    for (const testId of [...tabIdsWith('support-tab-'), 'start-diagnostics']) {
      const element = screen.queryByTestId(testId);
      if (!element) continue;
      fireEvent.click(element);
      await settle(name === 'diagnostics' ? 12 : 2);
      walk.look(`${name} → ${testId}`);
    }
    act(() => {
      state().closeApiKeyModal();
      state().closeWalletDialog();
      state().closeConfigHistory();
      state().setActiveModal(null);
      state().setIsContactModalOpen(false);
    });
  }

  // Image plan dialog, each of its tabs.
  act(() => state().openImagePlanModal(image.id));
  await settle();
  fireEvent.click(await screen.findByTestId('skill-inject-claude'));
  await settle();
  walk.look('image skill injection refused');
  for (const tab of screen.queryAllByRole('tab')) {
    fireEvent.click(tab);
    await settle(2);
    walk.look('image plan dialog');
  }
  act(() => state().closeImagePlanModal());

  // Launch dialog: the rows, the Codex preview, and launches that succeed and fail.
  act(() => state().openLaunchModal(month.id));
  await settle(10);
  walk.look('launch dialog');
  await click('preview-codex');
  walk.look('codex preview');
  for (const testId of ['preview-context-switch', 'preview-repair-run']) {
    const element = screen.queryByTestId(testId);
    if (element) {
      fireEvent.click(element);
      await settle();
      walk.look(`codex preview → ${testId}`);
    }
  }
  fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
  await settle();
  await click('download-opencode');
  walk.look('download toast');
  await click('launch-claude');
  walk.look('launch refused');
  if (!state().isLaunchModalOpen) act(() => state().openLaunchModal(month.id));
  await settle(10);
  await click('launch-codex');
  await settle(20);
  walk.look('launched');

  // The main tabs and their sub-views.
  await visitTab(walk, 'shop');
  await visitTab(walk, 'shop', tabIdsWith('store-tab-'));
  const subscribe = screen.queryAllByTestId('store-subscribe')[0];
  if (subscribe) {
    fireEvent.click(subscribe);
    await settle();
    walk.look('checkout');
    for (const testId of tabIdsWith('pay-method-')) await click(testId).then(() => walk.look(`checkout ${testId}`));
  }
  await visitTab(walk, 'transactions', tabIdsWith('transactions-tab-'));
  await visitTab(walk, 'wallet-recharge', tabIdsWith('preset-'));
  await visitTab(walk, 'analytics', ['range-3d', 'range-7d', 'range-30d', 'log-filter-monthly', 'curve-hit-12']);
  await visitTab(walk, 'notifications', tabIdsWith('notifications-filter-'));
  await visitTab(walk, 'settings');
  await visitTab(walk, 'support-chat');
}

describe.each<CheckedLocale>(['en-US', 'zh-TW'])('every screen and dialog in %s', (locale) => {
  it('shows no text in the wrong script outside what the service and the core sent', async () => {
    for (const level of ['log', 'warn', 'error', 'info'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
    const serviceStrings = new Set<string>([CORE_MESSAGE]);
    recordServiceStrings(serviceStrings);
    const alerts: string[] = [];
    vi.spyOn(window, 'alert').mockImplementation((message) => void alerts.push(String(message)));
    vi.spyOn(window, 'open').mockImplementation(() => null);
    localStorage.setItem(StorageKeys.locale, locale);
    localStorage.setItem(StorageKeys.customApiBase, service.origin);
    resetLocaleState();
    desktopShell();

    const seen: { view: string; text: string }[] = [];
    const reached = new Set<string>();
    let store: AppStore | undefined;
    const toasts: string[] = [];
    const walk: Walk = {
      store: () => store!,
      look: (view) => {
        for (const landmark of LANDMARKS) if (document.querySelector(`[data-testid="${landmark}"]`)) reached.add(landmark);
        for (const text of [...readableTexts(locale), ...alerts.splice(0), ...toasts.splice(0)]) seen.push({ view, text });
      },
    };
    const mount = async () => {
      render(<App />);
      await waitFor(() => expect(window.__appStore).toBeDefined());
      store = window.__appStore!;
      store.subscribe((now, before) => {
        if (now.toast && now.toast !== before.toast) toasts.push(now.toast.title, now.toast.message ?? '');
      });
      await settle();
    };

    await mount();
    await walkSignedOut(walk);
    cleanup();

    const login = await fetch(`${service.origin}/api/v1/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(DEMO),
    });
    localStorage.setItem(StorageKeys.token, (await login.json()).data.token);
    await mount();
    await walkSignedIn(walk);

    const cut = serviceStringsForCut(serviceStrings);
    const offending = new Map<string, string>();
    for (const { view, text } of seen) {
      if (isWrongScript(ownPart(text, cut), locale) && !offending.has(text)) offending.set(text, view);
    }
    const listing = [...offending].map(([text, view]) => `${view}: ${JSON.stringify(text)}`);
    expect(LANDMARKS.filter((landmark) => !reached.has(landmark)), 'views the walk did not reach').toEqual([]);
    expect(listing, `${listing.length} texts in the wrong script for ${locale}`).toEqual([]);
  }, 240_000);
});
