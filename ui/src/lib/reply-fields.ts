// Reading service replies where they arrive: a text is a text or absent, a number is a finite
// number or absent, a list holds records only. No screen ever draws a raw reply value, so one
// malformed field cannot throw while React renders.
import { finiteNumber } from './money';
import { isPlainObject } from './storage';

export type ReplyRecord = Record<string, unknown>;

/** A text as given; a finite number as its digits; anything else (object, list, null) is absent. */
export function replyText(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/** A finite number, else absent (texts, NaN, Infinity, objects). */
export const replyNumber = finiteNumber;

/** The record itself, or an empty record for anything else. */
export function replyRecord(value: unknown): ReplyRecord {
  return isPlainObject(value) ? value : {};
}

/** The records of a list; null, texts, numbers and nested lists are dropped; a non-list is empty. */
export function replyRecords(value: unknown): ReplyRecord[] {
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
}

/** The texts of a list; every other element is dropped; a non-list is absent. */
export function replyTexts(value: unknown): string[] | undefined {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : undefined;
}
