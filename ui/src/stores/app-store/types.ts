// Typing of the central store's slices: each slice sees the whole store through `get`.
import type { AppState } from './app-store';

type SetState = (partial: Partial<AppState> | ((state: AppState) => Partial<AppState>)) => void;

export type SliceCreator<Slice> = (set: SetState, get: () => AppState) => Slice;
