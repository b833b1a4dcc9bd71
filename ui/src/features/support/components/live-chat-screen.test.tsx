// The live-chat frame: a web address only, sandboxed, and without camera or microphone.
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { AppStoreProvider } from '@/stores/app-store';
import { quietStore } from '@/test/quiet-store';
import { LiveChatScreen } from './live-chat-screen';

afterEach(cleanup);

function renderWithChat(address: string) {
  const store = quietStore();
  store.setState({
    brandSettings: { contacts: { live_chat: { enabled: true, imx_standalone_url: address, imx_plugin_key: 'abc' } } },
  });
  render(
    <AppStoreProvider store={store}>
      <LiveChatScreen />
    </AppStoreProvider>,
  );
  return screen.getByTitle('IMX 客服在线会话');
}

describe('live-chat frame', () => {
  it('loads the configured web address in a sandbox without camera or microphone', () => {
    const frame = renderWithChat('https://chat.acme.io/s');
    expect(frame.getAttribute('src')).toBe('https://chat.acme.io/s?externalUserId=guest#externalUserId=guest');
    expect(frame.getAttribute('sandbox')?.split(' ').sort()).toEqual(
      ['allow-forms', 'allow-popups', 'allow-popups-to-escape-sandbox', 'allow-same-origin', 'allow-scripts'],
    );
    expect(frame.getAttribute('allow')).not.toMatch(/camera|microphone/);
    expect(frame.getAttribute('allow')).toMatch(/clipboard-write/);
  });

  it('never loads a script address in the frame', () => {
    const frame = renderWithChat('javascript:parent.alert(1)');
    expect(frame.getAttribute('src')).toMatch(/^https:\/\/.*\/abc\?externalUserId=guest/);
  });
});
