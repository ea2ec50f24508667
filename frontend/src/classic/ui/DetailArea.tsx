// The main area of the classic page: the selected model's detail tabs, or
// the note that it is archived.
import type { Model } from '../model/model';
import type { Session } from '../model/session';
import { DetailTabs } from './DetailTabs';
import type { RepKind } from './RepPanes';
import { useEmitter } from './useEmitter';

export function DetailArea({
  session,
  model,
  representation,
}: {
  session: Session;
  model: Model;
  representation: RepKind;
}) {
  useEmitter(model.updated);
  if (model.archived) {
    return (
      <div className="tabStatus">
        <div className="tabStatusInner">This model is archived.</div>
      </div>
    );
  }
  return <DetailTabs session={session} model={model} representation={representation} />;
}
