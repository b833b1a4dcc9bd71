// How a snapshot reads in the history: its local time, the key of its operation's name (an
// operation this page does not know yet shows as the command name itself), and what a restore
// of it brings back: the first state of all its files, of some of them, or the state before
// its operation.
import { localDateTime } from '@/i18n/format-date';
import { dynamicKey, type TranslateParams, type TranslationKey } from '@/i18n/translate';
import type { ConfigSnapshot } from '@/types/native';

const KNOWN_OPERATIONS = new Set([
  'inject_client_configuration',
  'inject_image_skill',
  'restore_image_skill',
  'save_codex_quick_config',
  'repair_codex_session_visibility',
  'restore_config_snapshot',
]);

export function operationLabelKey(operation: string): TranslationKey | null {
  return KNOWN_OPERATIONS.has(operation) ? dynamicKey(`configHistory.operations.${operation}`) : null;
}

const two = (n: number) => String(n).padStart(2, '0');

/** Local year-month-day hours:minutes:seconds (in English its own date form); the text as
 *  received when it is no date. */
export function snapshotTime(createdAt: string, locale = 'zh-CN'): string {
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return createdAt;
  const numeric = `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
  return localDateTime(date.getTime(), locale, numeric, 'seconds');
}

export interface RestoreScope {
  key: TranslationKey;
  params: TranslateParams;
}

/** The sentence that says what restoring this snapshot brings back. */
export function restoreScope(snapshot: ConfigSnapshot, operationName: string, time: string): RestoreScope {
  const firstCopies = snapshot.files.filter((file) => file.first_copy).length;
  if (!snapshot.restores_first_state || firstCopies === 0) {
    return { key: 'configHistory.scope.before', params: { operation: operationName, time } };
  }
  if (firstCopies === snapshot.files.length) return { key: 'configHistory.scope.firstState', params: {} };
  return { key: 'configHistory.scope.partlyFirst', params: { count: firstCopies, time } };
}
