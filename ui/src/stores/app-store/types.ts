// Typing of the central store's slices. A slice sees its own fields and, through `Reads`, the
// fields of other slices that it uses, declared by the slice itself as a plain type. No slice
// names the whole state: the store's composition checks that it provides every read.
export type SetState<State> = (partial: Partial<State> | ((state: State) => Partial<State>)) => void;

export type SliceCreator<Slice, Reads = unknown> = (set: SetState<Slice & Reads>, get: () => Slice & Reads) => Slice;
