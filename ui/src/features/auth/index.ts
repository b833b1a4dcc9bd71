// Account: the sign-in dialog with its terms view.
export { AuthDialog } from './components/auth-dialog';
