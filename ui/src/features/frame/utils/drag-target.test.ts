// Which presses on the title bar may move the window: its empty parts only, never interactive
// elements or anything marked as not draggable, including plain text inside such a mark.
import { describe, expect, it } from 'vitest';
import { isDragTarget } from './drag-target';

const BAR = `
  <header id="bar" class="drag-region">
    <span id="brand">Zarvo AI</span>
    <button id="update"><svg id="update-icon"></svg>检查升级</button>
    <span id="port-chip" class="no-drag"><span id="port-dot"></span>:19810</span>
    <div id="space"></div>
    <a id="link" href="#">link</a>
    <input id="field" />
    <div id="role-button" role="button">x</div>
    <div id="marked" data-no-drag>x</div>
    <div class="no-drag"><div role="menu"><div id="menu-heading">Language / 语言</div></div></div>
    <div class="no-drag"><span id="account-email">a@b.c</span></div>
  </header>`;

describe('isDragTarget', () => {
  it.each([
    ['bar', true],
    ['brand', true],
    ['space', true],
    ['update', false],
    ['update-icon', false],
    ['port-chip', false],
    ['port-dot', false],
    ['link', false],
    ['field', false],
    ['role-button', false],
    ['marked', false],
    ['menu-heading', false],
    ['account-email', false],
  ])('a press on #%s starts a drag: %s', (id, expected) => {
    document.body.innerHTML = BAR;
    expect(isDragTarget(document.getElementById(id))).toBe(expected);
  });

  it('is false for a target that is no element', () => {
    expect(isDragTarget(null)).toBe(false);
    expect(isDragTarget(window)).toBe(false);
  });
});
