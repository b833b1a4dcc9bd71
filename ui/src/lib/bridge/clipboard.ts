// Copying text: the asynchronous clipboard when the page has it, else a hidden text area and
// the copy command. False (with the reason logged) when neither works.

export async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.style.position = 'fixed';
    area.style.top = '0';
    area.style.left = '0';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } finally {
      document.body.removeChild(area);
    }
    if (!copied) throw new Error('copy command refused');
    return true;
  } catch (error) {
    console.error('复制到剪贴板失败:', error);
    return false;
  }
}
