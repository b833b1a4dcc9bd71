// Client centre: the launch dialog (with the Codex launch preview) and the image-plan dialog,
// each loaded the first time it opens.
export { LaunchDialog } from './components/launch-dialog';
export { ImagePlanDialog } from './components/image-plan-dialog';
