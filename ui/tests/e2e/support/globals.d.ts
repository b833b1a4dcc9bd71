// Globals of the page that the tests reach into: the shell's bridge and the central store.
export {};

declare global {
  interface Window {
    __ZARVO_BRIDGE__?: { invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown> };
    __appStore?: {
      getState: () => {
        showToast: (title: string, message?: string, type?: string) => void;
        plans: { id: string; planName: string; modality?: string; apiKey?: string }[];
        gateway: { virtualApiKey: string };
      };
    };
  }
}
