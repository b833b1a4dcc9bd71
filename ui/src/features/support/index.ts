// Support contacts: the support dialog and the live-chat screen.
export { SupportDialog } from './components/support-dialog';
export { LiveChatScreen } from './components/live-chat-screen';
