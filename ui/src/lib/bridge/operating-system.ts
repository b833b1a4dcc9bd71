// The operating-system commands under DesktopBridge: links in the system browser, and
// installers (run one already downloaded, receive one piece by piece, put it into the
// Downloads folder and start it). Outside the shell a link opens in the page's browser and
// every installer command fails with the same message.
import { isPlainObject } from '@/lib/storage';
import type { OperationResult } from '@/types/native';
import { openInBrowser } from './browser-fallbacks';
import { call, errorText, isDesktopShell } from './invoke';

/** The core's reply to one installer piece: its running byte total, or why it refused. */
export type PieceResult = { success: true; total: number } | { success: false; message: string };

export async function openExternalUrl(url: string): Promise<void> {
  const outcome = await call<null>('open_external_url', { url });
  if (outcome?.ok) return;
  if (outcome) console.warn('open_external_url 调用失败:', outcome.error);
  openInBrowser(url);
}

export async function runExistingInstaller(fileName: string): Promise<OperationResult> {
  const outcome = await call<string>('run_installer_file', { fileName });
  if (!outcome) return { success: false, message: '非原生客户端环境' };
  if (!outcome.ok) return { success: false, message: outcome.error || '本地未找到安装包' };
  return { success: true, message: String(outcome.value ?? '') };
}

export async function saveAndRunInstaller(fileName: string, base64: string): Promise<OperationResult> {
  const outcome = await call<string>('save_and_run_installer', { fileName, fileBase64: base64 });
  if (!outcome) return { success: false, message: '非原生客户端环境' };
  if (!outcome.ok) return { success: false, message: outcome.error || '保存并拉起安装包失败' };
  return { success: true, message: String(outcome.value ?? '') };
}

/** One piece of an installer being downloaded; the core answers its running byte total. */
export async function appendInstallerChunk(
  downloadId: string,
  fileName: string,
  chunkBase64: string,
): Promise<PieceResult> {
  const outcome = await call<number>('append_installer_chunk', { downloadId, fileName, chunkBase64 });
  if (!outcome) return { success: false, message: '非原生客户端环境' };
  if (!outcome.ok) return { success: false, message: outcome.error || '写入安装包失败' };
  return { success: true, total: Number(outcome.value) };
}

/** One piece of an installer being downloaded, as raw bytes on the shell's upload road
 *  (no text encoding); the core answers its running byte total as the command does. */
export async function sendInstallerPiece(downloadId: string, fileName: string, bytes: Uint8Array): Promise<PieceResult> {
  const send = isDesktopShell() ? window.__ZARVO_BRIDGE__!.sendInstallerPiece : undefined;
  if (!send) return { success: false, message: '非原生客户端环境' };
  try {
    const reply = await send(downloadId, fileName, bytes);
    if (isPlainObject(reply) && reply.success === true && typeof reply.total === 'number') {
      return { success: true, total: reply.total };
    }
    const message = isPlainObject(reply) && typeof reply.message === 'string' ? reply.message : '';
    return { success: false, message: message || '写入安装包失败' };
  } catch (error) {
    return { success: false, message: errorText(error) || '写入安装包失败' };
  }
}

/** Checks the downloaded installer, puts it into the Downloads folder and starts it. */
export async function finishInstallerDownload(downloadId: string): Promise<OperationResult> {
  const outcome = await call<string>('finish_installer_download', { downloadId });
  if (!outcome) return { success: false, message: '非原生客户端环境' };
  if (!outcome.ok) return { success: false, message: outcome.error || '保存并拉起安装包失败' };
  return { success: true, message: String(outcome.value ?? '') };
}

export async function cancelInstallerDownload(downloadId: string): Promise<void> {
  const outcome = await call<null>('cancel_installer_download', { downloadId });
  if (outcome && !outcome.ok) console.warn('取消安装包下载失败:', outcome.error);
}

export async function openDownloadsFolder(): Promise<void> {
  const outcome = await call<string>('open_downloads_folder');
  if (outcome && !outcome.ok) console.warn('打开下载文件夹失败:', outcome.error);
}
