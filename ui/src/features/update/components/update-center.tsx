// Runs the update check (silently once at start-up, verbosely when the title bar asks) and
// shows the update dialog when a release is offered.
import { useEffect } from 'react';
import { getAppVersion } from '@/api/client-api';
import { settings } from '@/config/settings';
import { tNow } from '@/i18n/use-i18n';
import { DesktopBridge } from '@/lib/desktop-bridge';
import { PageEvents } from '@/lib/events';
import { useAppStore } from '@/stores/app-store';
import { useUpdateFlow } from '../hooks/use-update-flow';
import { decideUpdate } from '../utils/update-decision';
import { UpdateDialog } from './update-dialog';

export function UpdateCenter() {
  const flow = useUpdateFlow();
  const showToast = useAppStore((s) => s.showToast);
  const { offer } = flow;

  useEffect(() => {
    const check = async (verbose: boolean) => {
      try {
        const info = await getAppVersion(DesktopBridge.getPlatform());
        const decision = decideUpdate(info, settings.pageVersion, verbose);
        if (decision.kind === 'offer') offer(decision.info);
        else if (decision.kind === 'current') {
          showToast(tNow('update.upToDateTitle'), tNow('update.upToDateMessage', { version: settings.pageVersion }), 'success');
        }
      } catch (error) {
        if (!verbose) return;
        const message = error instanceof Error && error.message ? error.message : tNow('update.checkFailedDefault');
        showToast(tNow('update.checkFailed'), message, 'error');
      }
    };
    void check(false);
    const onCheck = () => void check(true);
    window.addEventListener(PageEvents.checkUpdate, onCheck);
    return () => window.removeEventListener(PageEvents.checkUpdate, onCheck);
  }, [offer, showToast]);

  return <UpdateDialog flow={flow} />;
}
