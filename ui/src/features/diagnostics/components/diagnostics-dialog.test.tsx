// The diagnostics dialog's port item names the port the local gateway is set to.
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { AppStoreProvider } from '@/stores/app-store';
import { quietStore } from '@/test/quiet-store';
import { DiagnosticsDialog } from './diagnostics-dialog';

afterEach(cleanup);

describe('diagnostics dialog', () => {
  it.each([19810, 23456])('the port item names port %i', (port) => {
    const store = quietStore();
    store.setState((s) => ({ gateway: { ...s.gateway, port } }));
    render(
      <AppStoreProvider store={store}>
        <DiagnosticsDialog />
      </AppStoreProvider>,
    );
    act(() => store.getState().setActiveModal('diagnostics'));
    const item = screen.getByTestId('diag-port');
    expect(item.textContent).toContain(`本地网关端口 ${port} 监听检测`);
    expect(item.textContent).toContain(`检测本地 ${port} 端口是否正常监听`);
  });
});
