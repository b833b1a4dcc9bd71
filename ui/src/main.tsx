// Page entry: mounts the app and marks the first render for start-up measurements.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from '@/app/app';
import { getLocale } from '@/i18n/locale-state';
import './index.css';

document.documentElement.lang = getLocale();
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
requestAnimationFrame(() => performance.mark('zarvo-first-render'));
