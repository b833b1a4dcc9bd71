// The operating-system commands under DesktopBridge: links in the system browser, and
// installers (run one already downloaded, download one into the Downloads folder, check it
// and start it). Outside the shell a link opens in the page's browser and
// every installer command fails with the same message.
import type { OperationResult } from '@/types/native';
import { openInBrowser } from './browser-fallbacks';
import { call } from './invoke';

/** The core's answer to a download: the image's size in bytes, or why it stopped. */
export type DownloadResult = { success: true; size: number } | { success: false; message: string };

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

/**
 * The core downloads the installer into the Downloads folder and answers when the transfer
 * ends; meanwhile it reports progress as `zarvo:installer-progress` window events. Another
 * call with the same id continues a transfer that broke off.
 */
export async function downloadInstaller(
  downloadId: string,
  downloadUrl: string,
  fileName: string,
  fileSizeBytes?: number,
): Promise<DownloadResult> {
  const announced = Number.isSafeInteger(fileSizeBytes) && fileSizeBytes! > 0 ? fileSizeBytes : null;
  const outcome = await call<number>('download_installer', { downloadId, downloadUrl, fileName, fileSizeBytes: announced });
  if (!outcome) return { success: false, message: '非原生客户端环境' };
  if (!outcome.ok) return { success: false, message: outcome.error || '下载安装包失败' };
  return { success: true, size: Number(outcome.value) };
}

/** Checks the downloaded installer, puts it under its name in the Downloads folder and starts it. */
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
