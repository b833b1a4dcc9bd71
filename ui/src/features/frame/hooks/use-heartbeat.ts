// The heartbeat to the service: once at once, then every 45 s while the page is open.
import { useEffect } from 'react';
import { sendHeartbeat } from '@/api/client-api';
import { settings } from '@/config/settings';

export function useHeartbeat(): void {
  useEffect(() => {
    const beat = () => {
      sendHeartbeat().catch(() => {
        // The heartbeat's reply and failures do not concern the user.
      });
    };
    beat();
    const timer = setInterval(beat, settings.heartbeatIntervalMs);
    return () => clearInterval(timer);
  }, []);
}
