// The plan store with its checkout page.
export { StoreScreen } from './components/store-screen';
