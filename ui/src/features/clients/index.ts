// Client centre: the launch dialog, the Codex launch preview and the image-plan dialog.
export { ClientDialogs } from './components/client-dialogs';
