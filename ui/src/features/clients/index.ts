// Client centre: the launch dialog (with the Codex launch preview), the image-plan dialog and
// a client's configuration history,
// each loaded the first time it opens.
export { LaunchDialog } from './components/launch-dialog';
export { ImagePlanDialog } from './components/image-plan-dialog';
export { ConfigHistoryDialog } from './components/config-history-dialog';
