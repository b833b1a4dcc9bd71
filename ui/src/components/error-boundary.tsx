// Catches an error thrown while a screen or a dialog renders, so that part alone shows a short
// message with a retry button while the title bar, the tab rail and the other parts stay.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button } from '@/components/ui/button';
import { useI18n } from '@/i18n/use-i18n';

export type BoundaryPlace = 'screen' | 'dialog';

interface ErrorBoundaryProps {
  /** Names the part in the log and in the fallback's test id. */
  name: string;
  place: BoundaryPlace;
  children: ReactNode;
}

interface ErrorBoundaryState {
  failed: boolean;
  /** A broken dialog the user closed stays hidden until this part mounts again. */
  dismissed: boolean;
  /** Bumped by a retry so the children mount afresh. */
  attempt: number;
}

interface RenderFailedProps {
  name: string;
  place: BoundaryPlace;
  onRetry: () => void;
  onDismiss: () => void;
}

function RenderFailed({ name, place, onRetry, onDismiss }: RenderFailedProps) {
  const { t } = useI18n();
  const body = (
    <div role="alert" data-testid={`render-failed-${name}`} className="flex flex-col items-center gap-3 rounded-xl border bg-card p-6 text-center text-sm shadow-lg">
      <p className="text-muted-foreground">{t('common.renderFailed')}</p>
      <div className="flex gap-2">
        {place === 'dialog' && (
          <Button size="sm" variant="outline" onClick={onDismiss}>
            {t('common.close')}
          </Button>
        )}
        <Button size="sm" onClick={onRetry}>
          {t('common.retry')}
        </Button>
      </div>
    </div>
  );
  if (place === 'screen') return <div className="flex h-full items-center justify-center p-6">{body}</div>;
  // A broken dialog must not lock the window: the card floats without a backdrop.
  return <div className="fixed bottom-12 left-1/2 z-50 w-full max-w-sm -translate-x-1/2">{body}</div>;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { failed: false, dismissed: false, attempt: 0 };

  static getDerivedStateFromError(): Partial<ErrorBoundaryState> {
    return { failed: true };
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error(`界面渲染失败 (${this.props.name})`, error, info.componentStack);
  }

  private retry = () => this.setState((state) => ({ failed: false, attempt: state.attempt + 1 }));

  private dismiss = () => this.setState({ dismissed: true });

  override render() {
    const { failed, dismissed } = this.state;
    if (failed && dismissed) return null;
    if (failed) return <RenderFailed name={this.props.name} place={this.props.place} onRetry={this.retry} onDismiss={this.dismiss} />;
    return <ErrorBoundaryChildren key={this.state.attempt}>{this.props.children}</ErrorBoundaryChildren>;
  }
}

function ErrorBoundaryChildren({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
