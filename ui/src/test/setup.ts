// Vitest set-up: a clean local storage before every test.
import { afterEach, beforeEach } from 'vitest';

beforeEach(() => {
  localStorage.clear();
  delete window.__ZARVO_BRIDGE__;
});

afterEach(() => {
  localStorage.clear();
});
