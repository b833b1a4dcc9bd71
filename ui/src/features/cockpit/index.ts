// The cockpit: the plans screen and the API key dialog.
export { PlansScreen } from './components/plans-screen';
export { ApiKeyDialog } from './components/api-key-dialog';
