// What the screenshot checks share: every language and theme a person looks at, and where the
// pictures go.
export const SCREENSHOT_CASES = [
  { locale: 'zh-CN', theme: 'light' },
  { locale: 'zh-CN', theme: 'dark' },
  { locale: 'en-US', theme: 'light' },
  { locale: 'en-US', theme: 'dark' },
] as const;

export const screenshotDir = () => process.env.ZARVO_SCREENSHOT_DIR ?? 'test-results/screenshots';
