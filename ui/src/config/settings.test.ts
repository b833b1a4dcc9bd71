// The page's version: read from the project() line of a CMake text, and the one the page
// states is the root CMakeLists.txt's.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { versionOfCMakeProject } from '../../project-version';
import { settings } from './settings';

describe('versionOfCMakeProject', () => {
  it.each([
    ['project(zarvo_ai VERSION 1.0.26 LANGUAGES CXX)', '1.0.26'],
    ['cmake_minimum_required(VERSION 3.25)\nPROJECT(app\n  LANGUAGES CXX\n  VERSION 2.1)\n', '2.1'],
    ['  project (app VERSION 3.0.1.7)', '3.0.1.7'],
    ['# project(old VERSION 0.1)\nproject(app VERSION 1.2.3)', '1.2.3'],
    ['project(app LANGUAGES CXX)\nproject(other VERSION 9.9)', null],
    ['project(app version 1.0)', null],
    ['project(app VERSION)', null],
    ['cmake_minimum_required(VERSION 3.25)', null],
  ])('%j gives %s', (text, version) => {
    expect(versionOfCMakeProject(text)).toBe(version);
  });
});

it('the page states the root CMakeLists.txt version', () => {
  // The tests run in ui/, as the page's build does.
  const rootCMakeLists = readFileSync(resolve(process.cwd(), '../CMakeLists.txt'), 'utf8');
  expect(settings.pageVersion).toBe(`v${versionOfCMakeProject(rootCMakeLists)}`);
});
